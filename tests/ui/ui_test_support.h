// What the window tests share: a wx application under the test runner, a hook
// that fails the test on any dialog nobody expected, and a fixture with the real
// main window whose folder picker and web opener are the test's own.
#pragma once

#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/wx.h>

#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "ui/control_ids.h"
#include "ui/quillmark_dlg.h"
#include "ui/text_convert.h"

namespace quillmark::testing {

// wxTEST_DIALOG reports unmet or unexpected dialogs as test failures, and never
// lets an unexpected dialog show (it would wait for a user who is not there).
class GTestModalHook : public wxTestingModalHook {
public:
    using wxTestingModalHook::wxTestingModalHook;

protected:
    int Enter(wxDialog* dialog) override {
        int result = wxTestingModalHook::Enter(dialog);
        return result == wxID_NONE ? wxID_CANCEL : result;
    }
    void ReportFailure(const wxString& message) override { ADD_FAILURE() << message.utf8_string(); }
};

// Expects a message box with this text and caption, one OK button and no icon,
// and answers it with OK. `whenShown` runs while the box is open.
class ExpectMessageBox : public wxExpectModalBase<wxMessageDialog> {
public:
    ExpectMessageBox(wxString text, wxString caption, std::function<void()> whenShown = {})
        : m_text(std::move(text)), m_caption(std::move(caption)), m_whenShown(std::move(whenShown)) {}

protected:
    int OnInvoked(wxMessageDialog* box) const override {
        EXPECT_EQ(box->GetMessage().utf8_string(), m_text.utf8_string());
        EXPECT_EQ(box->GetTitle().utf8_string(), m_caption.utf8_string());
        const long style = box->GetMessageDialogStyle();
        EXPECT_EQ(style & (wxYES_NO | wxCANCEL | wxHELP), 0);
        EXPECT_EQ(style & wxICON_MASK, wxICON_NONE);
        if (m_whenShown) m_whenShown();
        return wxID_OK;
    }

private:
    wxString m_text, m_caption;
    std::function<void()> m_whenShown;
};

// While one lives, dialogs may show for real; the test closes them itself.
class AllowRealDialogs {
public:
    AllowRealDialogs();
    ~AllowRealDialogs();
};
bool RealDialogsAllowed();

// Gives a window the keyboard focus of the display, as a click of the user's would,
// so that simulated keys reach it even without a window manager.
void FocusForTyping(wxWindow* window);

// Writes a picture of the window as the screen shows it, to the file name with the
// extension of the platform's picture format added; the file written, or empty.
wxString CaptureWindow(wxWindow* window, const wxString& fileWithoutExtension);

// What the two above need of the platform: makes a top-level window the display's
// active one, and writes an area of the screen in the platform's picture format.
void ActivateForTyping(wxWindow* top);
wxString SaveScreenArea(const wxRect& rect, const wxString& fileWithoutExtension);

// Whether the display takes simulated keys and clicks (wxUIActionSimulator): not
// where the compositor keeps input to itself (Wayland).
bool CanSimulateInput();

// The id of the window with the keyboard focus, 0 when none has it.
int FocusId();

// Handles every waiting event, and keeps doing so for a little while.
void Pump(int milliseconds = 0);

// Handles events until done() says so or the time is up; whether done() said so.
bool PumpUntil(const std::function<bool()>& done, int milliseconds = 3000);

std::u16string U16(const std::string& utf8);
std::string Utf8(const wxString& text);

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The window under test; a test may put a window of its own kind in place.
    virtual CQuillmarkDlg* MakeWindow(ui::DialogServices services) { return new CQuillmarkDlg(std::move(services)); }

    wxWindow* Control(int id) const { return m_dialog->FindWindow(id); }
    std::string Text(int id) const;
    void Type(int id, const wxString& text);
    void Click(int id);
    void ChooseMode(int radioId);
    // Chooses a folder through the picker; an empty path is a cancelled picker.
    void ChooseFolder(const std::u16string& path);
    void ChooseFolder(const TempFolder& folder) { ChooseFolder(EngineName(folder.path())); }
    // The rows of the file list as shown.
    std::vector<std::string> ListRows() const;

    CQuillmarkDlg* m_dialog = nullptr;
    std::u16string m_nextPick;
    int m_picks = 0;
    std::vector<std::u16string> m_opened;
};

}  // namespace quillmark::testing

#undef wxTEST_DIALOG_HOOK_CLASS
#define wxTEST_DIALOG_HOOK_CLASS quillmark::testing::GTestModalHook
