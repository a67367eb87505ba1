// Runs the window tests inside a wx application, with every unexpected dialog and
// every wx assertion turned into a test failure.
#include <gtest/gtest.h>
#include <wx/evtloop.h>
#include <wx/modalhook.h>
#include <wx/uilocale.h>
#include <wx/wx.h>

#include <cstring>

#include "tests/ui/ui_test_support.h"
#include "ui/toolkit_language.h"

namespace {

class TestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

// Answers any dialog that no wxTEST_DIALOG expects, and fails the test; only a
// test that lets dialogs show for real (and closes them itself) sees one.
class CatchAllDialogs : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override {
        if (quillmark::testing::RealDialogsAllowed()) return wxID_NONE;
        ADD_FAILURE() << "Unexpected dialog: " << dialog->GetTitle().utf8_string();
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

void AssertToFailure(const wxString& file, int line, const wxString& function, const wxString& condition,
                     const wxString& message) {
    ADD_FAILURE_AT(file.utf8_string().c_str(), line)
        << "wx assertion in " << function.utf8_string() << ": " << condition.utf8_string() << " "
        << message.utf8_string();
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(TestApp);

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        // Listing the tests needs no display.
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) return RUN_ALL_TESTS();
    }
    wxApp::SetInstance(new TestApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "The window tests need a display (run them under xvfb-run -a).\n");
        return 1;
    }
    wxUILocale::UseDefault();
    quillmark::ui::LoadToolkitTranslations();
    wxSetAssertHandler(AssertToFailure);
    // An active event loop, so that the tests can let the window system's events through.
    wxGUIEventLoop loop;
    wxEventLoopActivator activate(&loop);
    CatchAllDialogs catchAll;
    catchAll.Register();
    const int result = RUN_ALL_TESTS();
    catchAll.Unregister();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
