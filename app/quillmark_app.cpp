#include "app/quillmark_app.h"

#include <wx/uilocale.h>

#include "ui/quillmark_dlg.h"

bool CQuillmarkApp::OnInit() {
    // Sorting and text conversions follow the user's locale, not the C locale.
    wxUILocale::UseDefault();

    // The program reads no command line, so the base initialisation (which parses
    // it) is not run. The restart manager is registered with by the process entry
    // on Windows. No control container and no shell manager exist here, and the
    // program keeps no settings, so no settings key is named.

    CQuillmarkDlg dialog;
    SetTopWindow(&dialog);
    dialog.SetBackgroundColor(wxColour(10, 150, 200));
    dialog.ShowModal();
    SetTopWindow(nullptr);
    // The whole life of the program was that one dialog.
    return false;
}

wxIMPLEMENT_APP_NO_MAIN(CQuillmarkApp);
