// The process entry on Windows.
#include <windows.h>

#include <wx/app.h>

#include "app/restart_manager.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    // The common controls of version 6 (the manifest asks for them) are initialised
    // by the toolkit as it starts.
    RegisterForRestart();
    // The toolkit reads the command line itself, in UTF-16; nothing of the program reads it.
    wxEntry(instance, nullptr, nullptr, show);
    return 0;
}
