// The process entry on Linux.
#include <glib.h>
#include <wx/app.h>

int main(int argc, char** argv) {
    // The name the desktop knows the program by, before GTK starts: it matches the
    // desktop entry, so the window is grouped under the program's icon.
    g_set_prgname("quillmark");
    wxEntry(argc, argv);
    return 0;
}
