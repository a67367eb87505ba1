#include "app/quillmark_app.h"

#include <wx/uilocale.h>

#include "app/about_dlg.h"
#include "app/start_arguments.h"
#include "ui/quillmark_dlg.h"
#include "ui/toolkit_language.h"

namespace {
int g_exitStatus = 0;
}

int quillmark::app::ExitStatus() { return g_exitStatus; }

bool CQuillmarkApp::OnInit() {
    // Sorting and text conversions follow the user's locale, not the C locale.
    wxUILocale::UseDefault();
    quillmark::ui::LoadToolkitTranslations();

    // The command line is the program's own (app/start_arguments.h), so the base
    // initialisation, which would parse it too, is not run. The restart manager is
    // registered with by the process entry on Windows. No control container and no
    // shell manager exist here, and the program keeps no settings, so no settings
    // key is named.
    using namespace quillmark::app;
    const StartRequest request = ReadStartArguments(StartArguments());
    if (request.action == StartAction::showHelp) {
        ShowHelp(request.message);
        return false;
    }
    if (request.action == StartAction::usageError) {
        ReportUsageError(request.message);
        g_exitStatus = 2;
        return false;
    }

    quillmark::ui::DialogServices services = quillmark::ui::DefaultDialogServices();
    services.showAboutBox = [](wxWindow* owner) {
        CAboutDlg about(owner);
        about.ShowModal();
    };
    CQuillmarkDlg dialog(std::move(services));
    if (dialog.GetHandle() == nullptr) {
        ReportNoWindow();
        g_exitStatus = 1;
        return false;
    }
    SetTopWindow(&dialog);
    dialog.SetBackgroundColor(wxColour(10, 150, 200));
    ChooseStartFolder(dialog, request.folder);
    dialog.ShowModal();
    SetTopWindow(nullptr);
    // The whole life of the program was that one dialog.
    return false;
}

wxIMPLEMENT_APP_NO_MAIN(CQuillmarkApp);
