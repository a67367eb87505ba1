// The process entry on Linux.
#include <glib.h>
#include <gtk/gtk.h>
#include <wx/app.h>

#include <string>
#include <vector>

#include "app/quillmark_app.h"
#include "app/start_arguments.h"
#include "platform/file_system.h"

namespace {

// The argument as valid UTF-8: each byte outside it becomes "?".
std::string AsText(const char* argument) {
    std::string text;
    const char* end = nullptr;
    for (const char* rest = argument; *rest != '\0';) {
        if (g_utf8_validate(rest, -1, &end)) {
            text += rest;
            break;
        }
        text.append(rest, end);
        text += '?';
        rest = end + 1;
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    // The name the desktop knows the program by, before GTK starts: it matches the
    // desktop entry, so the window is grouped under the program's icon.
    g_set_prgname("quillmark");
    // The window draws nothing with OpenGL, yet GTK opens the display's GL driver at
    // start-up to choose its visuals, and a software driver alone (Mesa's llvmpipe,
    // with LLVM) keeps some 50 MB resident for the life of the process. A setting the
    // user made is kept.
    g_setenv("GDK_GL", "disable", FALSE);
    // The toolkit takes GTK's own options (--display and the like) out of the command
    // line, and would drop an argument that is not valid text. The program's arguments
    // are those that the toolkit leaves, each with its exact bytes, as every name on
    // disk is taken; the toolkit is handed them as text.
    std::vector<std::string> texts;
    std::vector<char*> toolkitArgv;
    texts.reserve(argc);
    for (int i = 0; i < argc; ++i) texts.push_back(AsText(argv[i]));
    for (std::string& text : texts) toolkitArgv.push_back(text.data());
    toolkitArgv.push_back(nullptr);
    int toolkitArgc = argc;
    if (!wxEntryStart(toolkitArgc, toolkitArgv.data())) {
        // Without a display the toolkit has said why already.
        return 1;
    }
    // A Wayland compositor may run with no input seat at all (a headless one, or a
    // kiosk started before any device). A session whose seat has no keyboard yet is
    // fine; without a seat, GTK's modal windows fail inside the toolkit.
    if (gdk_display_get_default_seat(gdk_display_get_default()) == nullptr) {
        quillmark::app::ReportNoInputSeat();
        wxEntryCleanup();
        return 1;
    }
    std::vector<std::u16string> arguments;
    int left = 1;
    for (int i = 1; i < argc; ++i) {
        if (left < wxTheApp->argc && wxTheApp->argv[left] == wxString::FromUTF8(texts[i])) {
            arguments.push_back(quillmark::platform::DecodeName(argv[i]));
            ++left;
        }
    }
    quillmark::app::SetStartArguments(std::move(arguments));
    if (wxTheApp->CallOnInit()) wxTheApp->OnRun();
    wxEntryCleanup();
    return quillmark::app::ExitStatus();
}
