/*
 * Builds the main window for each test and drives it. SetUp() hands the window services that
 * return m_nextPick as the chosen folder and record web addresses in m_opened. Click() and
 * ChooseMode() send their events directly to the control and return when the handlers are done,
 * whereas real input and window changes arrive only while Pump() runs.
 */
#include "tests/ui/ui_test_support.h"

#include <wx/evtloop.h>
#include <wx/uilocale.h>

#include <chrono>
#include <thread>

#include "app/about_dlg.h"
#include "ui/file_list_view.h"
#include "ui/text_convert.h"

namespace quillmark::testing {

namespace {
// A count and not a flag, so that several AllowRealDialogs may overlap: dialogs stay allowed until
// the last is gone.
int g_realDialogs = 0;
}

AllowRealDialogs::AllowRealDialogs() { ++g_realDialogs; }
AllowRealDialogs::~AllowRealDialogs() { --g_realDialogs; }
bool RealDialogsAllowed() { return g_realDialogs > 0; }

void FocusForTyping(wxWindow* window) {
    ActivateForTyping(wxGetTopLevelParent(window));
    // The window system activates the window in its own time, so its events are handled before the
    // focus is set, and again before any key is sent.
    Pump(100);
    window->SetFocus();
    Pump(100);
}

wxString CaptureWindow(wxWindow* window, const wxString& fileWithoutExtension) {
    window->Raise();
    Pump(300);
    window->Update();
    // The picture is read back from the screen, frame included, as a screenshot tool would.
    return SaveScreenArea(window->GetScreenRect(), fileWithoutExtension);
}

int FocusId() {
    wxWindow* focus = wxWindow::FindFocus();
    return focus == nullptr ? 0 : focus->GetId();
}

void Pump(int milliseconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // Runs at least one round, even for 0 milliseconds. The time is checked only between rounds,
    // so a slow handler can make the call last longer.
    do {
        wxTheApp->ProcessPendingEvents();
        while (wxEventLoopBase::GetActive() != nullptr && wxEventLoopBase::GetActive()->Pending()) {
            wxEventLoopBase::GetActive()->Dispatch();
        }
        wxTheApp->ProcessIdle();
        if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < until);
}

bool PumpUntil(const std::function<bool()>& done, int milliseconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // Tested before any waiting and once more after the last pump, so a late success still counts.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        Pump(10);
    }
    return true;
}

std::u16string U16(const std::string& utf8) { return ui::FromWx(wxString::FromUTF8(utf8)); }
std::string Utf8(const wxString& text) { return text.utf8_string(); }

void MainWindowTest::SetUp() {
    ui::DialogServices services;
    services.pickFolder = [this](wxWindow*) {
        ++m_picks;
        return m_nextPick;
    };
    services.openWebAddress = [this](const std::u16string& address) { m_opened.push_back(address); };
    services.showAboutBox = [](wxWindow* owner) {
        CAboutDlg about(owner);
        about.ShowModal();
    };
    m_dialog = MakeWindow(services);
    m_dialog->SetBackgroundColor(wxColour(10, 150, 200));
    m_dialog->InitDialog();
    // Shown without a modal loop, so control returns to the test.
    m_dialog->Show();
    Pump();
}

void MainWindowTest::TearDown() {
    m_dialog->Destroy();
    // Destroy() only marks a top-level window for deletion; the idle step in Pump() deletes it
    // before the next test.
    Pump();
}

std::string MainWindowTest::Text(int id) const {
    wxWindow* window = Control(id);
    if (auto* edit = wxDynamicCast(window, wxTextCtrl)) return Utf8(edit->GetValue());
    return Utf8(window->GetLabel());
}

// ChangeValue() sends no text event, unlike SetValue().
void MainWindowTest::Type(int id, const wxString& text) { static_cast<wxTextCtrl*>(Control(id))->ChangeValue(text); }

void MainWindowTest::Click(int id) {
    wxWindow* button = Control(id);
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

void MainWindowTest::ChooseMode(int radioId) {
    // A click checks the radio button (the platform does that) and notifies the window.
    auto* radio = static_cast<wxRadioButton*>(Control(radioId));
    // Setting the value sends no event, so the notification is sent separately, after the button
    // is checked.
    radio->SetValue(true);
    wxCommandEvent click(wxEVT_RADIOBUTTON, radioId);
    click.SetEventObject(radio);
    click.SetInt(1);
    radio->ProcessWindowEvent(click);
}

void MainWindowTest::ChooseFolder(const std::u16string& path) {
    // Set before the click, because the picker reads it during the click.
    m_nextPick = path;
    Click(IDC_CHOOSE_FOLDER);
}

std::vector<std::string> MainWindowTest::ListRows() const {
    auto* list = static_cast<ui::FileListView*>(Control(IDC_FILE_LIST));
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < list->GetItemCount(); ++i) rows.push_back(Utf8(list->GetRowText(i)));
    return rows;
}

}  // namespace quillmark::testing
