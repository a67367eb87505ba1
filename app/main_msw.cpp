// The process entry on Windows.
#include <windows.h>

#include <shellapi.h>
#include <wx/app.h>

#include <cwchar>
#include <string>
#include <vector>

#include "app/quillmark_app.h"
#include "app/restart_manager.h"
#include "app/start_arguments.h"

namespace {

// The arguments after the program's name, split as the C runtime splits them.
// A folder in quotes that ends in a separator, as "C:\", reaches the program as
// C:" (the separator before the quote escapes it); no name holds a quote, so
// the quote at the end is the separator given back.
std::vector<std::u16string> CommandLineArguments() {
    std::vector<std::u16string> arguments;
    int count = 0;
    wchar_t** split = CommandLineToArgvW(GetCommandLineW(), &count);
    if (split == nullptr) return arguments;
    for (int i = 1; i < count; ++i) {
        std::u16string argument(split[i], split[i] + wcslen(split[i]));
        if (!argument.empty() && argument.back() == u'"') argument.back() = u'\\';
        arguments.push_back(std::move(argument));
    }
    LocalFree(split);
    return arguments;
}

// Whether the process can make a window at all. One that the window system does not
// serve (under Wine, a prefix whose desktop started without a display) gets none,
// and the toolkit would stop at its own assertions before anything shows.
bool CanMakeWindows(HINSTANCE instance) {
    WNDCLASSW kind{};
    kind.lpfnWndProc = DefWindowProcW;
    kind.hInstance = instance;
    kind.lpszClassName = L"QuillmarkWindowProbe";
    if (RegisterClassW(&kind) == 0) return false;
    HWND probe = CreateWindowExW(0, kind.lpszClassName, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, instance, nullptr);
    if (probe != nullptr) DestroyWindow(probe);
    UnregisterClassW(kind.lpszClassName, instance);
    return probe != nullptr;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    if (!CanMakeWindows(instance)) {
        quillmark::app::ReportNoWindow();
        return 1;
    }
    RegisterForRestart();
    quillmark::app::SetStartArguments(CommandLineArguments());
    // The common controls of version 6 (the manifest asks for them) are initialised
    // by the toolkit as it starts.
    if (!wxEntryStart(instance, nullptr, nullptr, show)) return 1;
    if (wxTheApp->CallOnInit()) wxTheApp->OnRun();
    wxEntryCleanup();
    return quillmark::app::ExitStatus();
}
