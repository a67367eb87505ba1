/*
 * Checks the About box of the main window and the message its About button shows. The box is
 * modal, so a hook object registered for its own lifetime inspects it on entry and queues the
 * event that closes it; the command that opened it then returns, and the test reads the hook's
 * count. The button's message box is answered by an expected-dialog check instead, and the pages
 * opened are read from the fixture's m_opened.
 */
#include <wx/settings.h>
#include <wx/statbmp.h>

#include "app/about_dlg.h"
#include "tests/ui/ui_test_support.h"
#include "ui/home_page.h"
#include "ui/main_dialog_layout.h"
#include "ui/text_convert.h"

namespace quillmark::testing {
namespace {

using About = MainWindowTest;

// Lets the About box show for real, checks it, and closes it as a user would.
class CloseAboutBox : public wxModalDialogHook {
public:
    explicit CloseAboutBox(bool withEscape) : m_withEscape(withEscape) { Register(); }
    ~CloseAboutBox() override { Unregister(); }
    int shown = 0;

protected:
    AllowRealDialogs m_real;
    // Runs before the box is shown. Returning wxID_NONE lets it show as usual; any other value
    // would become the result of ShowModal with nothing shown.
    int Enter(wxDialog* dialog) override {
        auto* about = dynamic_cast<CAboutDlg*>(dialog);
        if (about == nullptr) return wxID_NONE;
        ++shown;
        EXPECT_EQ(Utf8(about->GetTitle()), "关于 Quillmark");
        EXPECT_EQ(about->GetClientSize(), about->ConvertDialogToPixels(wxSize(170, 62)));
        // This is the main window's background colour, which the box must not take over.
        EXPECT_NE(about->GetBackgroundColour(), wxColour(10, 150, 200));
        EXPECT_EQ(Utf8(about->FindWindow(wxID_OK)->GetLabel()), "确定");
        bool nameShown = false;
        for (wxWindow* child : about->GetChildren()) nameShown = nameShown || Utf8(child->GetLabel()) == "Quillmark，1.0 版";
        EXPECT_TRUE(nameShown);
        // The icon at the system's icon size, scaled with the display.
        const int iconSize = wxSystemSettings::GetMetric(wxSYS_ICON_X, about);
        int icons = 0;
        for (wxWindow* child : about->GetChildren()) {
            if (auto* icon = wxDynamicCast(child, wxStaticBitmap)) {
                ++icons;
                EXPECT_EQ(icon->GetBitmap().GetSize(), wxSize(iconSize, iconSize));
            }
        }
        EXPECT_EQ(icons, 1);
        // Queued rather than done at once: the modal loop has not started while Enter runs, so the
        // closing event has to wait until that loop handles pending calls.
        about->CallAfter([about, escape = m_withEscape] {
            if (escape) {
                wxKeyEvent key(wxEVT_CHAR_HOOK);
                key.m_keyCode = WXK_ESCAPE;
                key.SetEventObject(about);
                about->ProcessWindowEvent(key);
            } else {
                wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
                click.SetEventObject(about->FindWindow(wxID_OK));
                about->FindWindow(wxID_OK)->ProcessWindowEvent(click);
            }
        });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    bool m_withEscape;
};

TEST_F(About, TheAboutCommandOpensTheBoxAndOkOrEscCloseIt) {
    for (bool escape : {false, true}) {
        CloseAboutBox hook(escape);
        m_dialog->OnSysCommand(0x0010, 0);
        // Without its low four bits 0x001F is 0x0010, the same command as above, so the count
        // reaches 2.
        m_dialog->OnSysCommand(0x001F, 0);  // the low four bits are the system's own
        EXPECT_EQ(hook.shown, 2);
    }
    EXPECT_TRUE(m_dialog->IsShown());
    EXPECT_TRUE(m_opened.empty());
}

TEST_F(About, TheContextMenuCarriesTheAboutItem) {
    CloseAboutBox hook(false);
    // Sent straight to the window without opening the menu. The call returns only after the hook
    // has closed the box, so the count can be read at once.
    wxCommandEvent choose(wxEVT_MENU, IDM_ABOUTBOX);
    m_dialog->ProcessWindowEvent(choose);
    EXPECT_EQ(hook.shown, 1);
}

TEST_F(About, OtherSystemCommandsKeepTheirEffect) {
    m_dialog->OnSysCommand(0x0100, 0);  // none of the window's own commands
    EXPECT_TRUE(m_dialog->IsShown());
    // Comes last because it hides the window, which the check before it needs shown.
    m_dialog->OnSysCommand(0xF060, 0);  // Close
    EXPECT_FALSE(m_dialog->IsShown());
}

TEST_F(About, TheAboutButtonShowsTheMakerThenOpensTheHomePage) {
    // The page installed with the program (here the test program), by its file
    // address; no contact number is set for a build, so there is no line for one.
    const std::u16string& page = ui::HomePage();
    ASSERT_TRUE(page.starts_with(u"file:///") && page.ends_with(u"/quillmark.html")) << Utf8(ui::ToWx(page));
    const wxString text = L"作者：Brightfold 开发组\n出品：Brightfold\n版本：1.0\nBrightfold：" + ui::ToWx(page) +
                          L"\n\n特别提示：欢迎看看 Brightfold 的主页。本程序只会在浏览器中打开 Brightfold 的主页。";
    for (int click = 1; click <= 2; ++click) {
        // The inner check runs while the message box is up: on click 1 no page has been opened yet
        // and afterwards one has, on click 2 the count goes from one to two.
        wxTEST_DIALOG(Click(IDC_ABOUT_BUTTON), ExpectMessageBox(text, L"Quillmark", [this, click] {
                          EXPECT_EQ(m_opened.size(), static_cast<std::size_t>(click - 1)) << "opened before the box closed";
                      }));
        EXPECT_EQ(m_opened.size(), static_cast<std::size_t>(click));
    }
    EXPECT_EQ(m_opened.back(), page);
}

}  // namespace
}  // namespace quillmark::testing
