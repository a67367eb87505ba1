#include "app/quillmark_app.h"

#include <wx/uilocale.h>

#include "app/about_dlg.h"
#include "ui/quillmark_dlg.h"
#include "ui/toolkit_language.h"

bool CQuillmarkApp::OnInit() {
    // Sorting and text conversions follow the user's locale, not the C locale.
    wxUILocale::UseDefault();
    quillmark::ui::LoadToolkitTranslations();

    // The program reads no command line, so the base initialisation (which parses
    // it) is not run. The restart manager is registered with by the process entry
    // on Windows. No control container and no shell manager exist here, and the
    // program keeps no settings, so no settings key is named.

    quillmark::ui::DialogServices services = quillmark::ui::DefaultDialogServices();
    services.showAboutBox = [](wxWindow* owner) {
        CAboutDlg about(owner);
        about.ShowModal();
    };
    CQuillmarkDlg dialog(std::move(services));
    SetTopWindow(&dialog);
    dialog.SetBackgroundColor(wxColour(10, 150, 200));
    dialog.ShowModal();
    SetTopWindow(nullptr);
    // The whole life of the program was that one dialog.
    return false;
}

wxIMPLEMENT_APP_NO_MAIN(CQuillmarkApp);
