/*
 * Checks the main window as a user meets it: its controls against the layout template, the inputs
 * each mode enables, and what Enter, Tab, Escape and the close command do. Each test works on the
 * fixture's m_dialog. Some send made-up events straight to a control, which needs no real input;
 * others drive the keyboard through wxUIActionSimulator, and these skip themselves where input
 * cannot be simulated and wait for each key to take effect before reading the result.
 */
#include <wx/uiaction.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "tests/ui/ui_test_support.h"
#include "ui/main_dialog_layout.h"

namespace quillmark::testing {
namespace {

using MainWindow = MainWindowTest;

TEST_F(MainWindow, HasEveryControlOfTheTemplateInPlace) {
    // The home page is the one installed with the program, which has no host to name.
    EXPECT_EQ(Utf8(m_dialog->GetTitle()), "Quillmark - Brightfold出品");
    // Template sizes are in dialog units, which follow the window's font, so the expected pixels
    // are converted through the same window rather than written as numbers.
    EXPECT_EQ(m_dialog->GetClientSize(), m_dialog->ConvertDialogToPixels(wxSize(391, 294)));
    EXPECT_EQ(m_dialog->GetBackgroundColour(), wxColour(10, 150, 200));

    // Creation order is the template order, which is also the tab order, but for
    // the mode boxes: they follow the radios in screen order, row by row and left to right.
    std::vector<const ui::ControlTemplate*> expected, modeBoxes;
    // Splits the template in two: every edit box but the folder path belongs to a mode, and the
    // rest keep the template's order.
    for (const ui::ControlTemplate& control : ui::kMainDialogControls) {
        const bool modeBox = control.kind == ui::ControlKind::edit && control.id != IDC_FOLDER_PATH;
        (modeBox ? modeBoxes : expected).push_back(&control);
    }
    // Dividing y by 8 puts boxes of nearly the same height in one row: y of 17 and of 23 both give
    // 2, so x decides between them.
    std::sort(modeBoxes.begin(), modeBoxes.end(),
              [](auto* a, auto* b) { return std::pair(a->y / 8, a->x) < std::pair(b->y / 8, b->x); });
    auto lastRadio = std::find_if(expected.begin(), expected.end(), [](auto* c) { return c->id == IDC_MODE_SEQUENCE; });
    ASSERT_NE(lastRadio, expected.end());
    // The mode boxes go right after the last radio. The insertion may move the vector's storage,
    // so lastRadio must not be used after it.
    expected.insert(lastRadio + 1, modeBoxes.begin(), modeBoxes.end());

    const wxWindowList& children = m_dialog->GetChildren();
    // Must stop the test on a mismatch, because the loop below indexes expected once for each
    // child without a bounds check.
    ASSERT_EQ(children.size(), expected.size());
    std::size_t index = 0;
    for (const wxWindow* child : children) {
        const ui::ControlTemplate& control = *expected[index++];
        SCOPED_TRACE(wxString(control.text).utf8_string() + " #" + std::to_string(index));
        // Controls with IDC_STATIC share that id, so they are compared with their own id and only
        // the others are really checked.
        EXPECT_EQ(child->GetId(), control.id == IDC_STATIC ? child->GetId() : control.id);
        // Edit boxes and the list have no caption to compare with the template's text.
        if (control.kind != ui::ControlKind::edit && control.kind != ui::ControlKind::listBox) {
            EXPECT_EQ(Utf8(child->GetLabel()), wxString(control.text).utf8_string());
        }
        EXPECT_EQ(child->GetPosition(), m_dialog->ConvertDialogToPixels(wxPoint(control.x, control.y)));
        const wxSize templateSize = m_dialog->ConvertDialogToPixels(wxSize(control.width, control.height));
        if (control.kind == ui::ControlKind::radioButton || (control.kind == ui::ControlKind::label && control.id == IDC_STATIC)) {
            // Never smaller than the template; larger only where the font needs it.
            EXPECT_GE(child->GetSize().x, templateSize.x);
            EXPECT_GE(child->GetSize().y, templateSize.y);
        } else {
            EXPECT_EQ(child->GetSize(), templateSize);
        }
    }
}

TEST_F(MainWindow, StartsInDeleteModeWithOnlyItsInputEnabled) {
    EXPECT_EQ(m_dialog->mode(), RenameMode::Delete);
    EXPECT_TRUE(static_cast<wxRadioButton*>(Control(IDC_MODE_DELETE))->GetValue());
    for (int id : {IDC_MODE_INSERT, IDC_MODE_REPLACE, IDC_MODE_SEQUENCE}) {
        EXPECT_FALSE(static_cast<wxRadioButton*>(Control(id))->GetValue()) << id;
    }
    EXPECT_FALSE(Control(IDC_FOLDER_PATH)->IsEnabled());
    EXPECT_TRUE(Control(IDC_CHOOSE_FOLDER)->IsEnabled());
    EXPECT_EQ(Text(IDC_FILE_LIST_LABEL), "文件列表：");
    EXPECT_EQ(Text(IDC_PROGRESS_TEXT), "- / -");
    EXPECT_EQ(Text(IDOK), "开始执行");
    EXPECT_TRUE(ListRows().empty());
    EXPECT_TRUE(m_dialog->folderPath().empty());
    for (int id : {IDC_MODE_DELETE, IDC_MODE_INSERT, IDC_MODE_REPLACE, IDC_MODE_SEQUENCE}) {
        // Unlike the template's: the group is one tab stop, its checked radio.
        EXPECT_TRUE(Control(id)->CanAcceptFocusFromKeyboard()) << id;
    }
}

TEST_F(MainWindow, EachModeEnablesItsOwnInputsAndKeepsEveryText) {
    // The order here is the column order of the enabled arrays below; the two must change
    // together.
    const std::array<int, 8> inputs = {IDC_DELETE_TEXT,  IDC_INSERT_TEXT,   IDC_INSERT_POSITION,  IDC_REPLACE_FIND,
                                       IDC_REPLACE_WITH, IDC_SEQ_BASE_TEXT, IDC_SEQ_START_NUMBER, IDC_SEQ_EXTENSION};
    struct Row {
        int radio;
        RenameMode mode;
        std::array<bool, 8> enabled;
    };
    // The last two rows are the same on purpose: choosing the mode already in force must leave
    // everything as it is.
    const Row rows[] = {
        {IDC_MODE_INSERT, RenameMode::Insert, {false, true, true, false, false, false, false, false}},
        {IDC_MODE_REPLACE, RenameMode::Replace, {false, false, false, true, true, false, false, false}},
        {IDC_MODE_SEQUENCE, RenameMode::Sequence, {false, false, false, false, false, true, true, true}},
        {IDC_MODE_DELETE, RenameMode::Delete, {true, false, false, false, false, false, false, false}},
        {IDC_MODE_DELETE, RenameMode::Delete, {true, false, false, false, false, false, false, false}},
    };
    // Typed while the window is still in its starting mode, Delete, so the text has to survive
    // three other modes. The loop fills only empty boxes and so does not overwrite it.
    Type(IDC_DELETE_TEXT, L"删掉");
    for (const Row& row : rows) {
        ChooseMode(row.radio);
        SCOPED_TRACE(static_cast<int>(row.mode));
        EXPECT_EQ(m_dialog->mode(), row.mode);
        for (std::size_t i = 0; i < inputs.size(); ++i) EXPECT_EQ(Control(inputs[i])->IsEnabled(), row.enabled[i]) << inputs[i];
        for (int id : inputs) {
            // Give every enabled box a text of its own the first time round.
            if (Control(id)->IsEnabled() && Text(id).empty()) Type(id, wxString::Format("%d", id));
        }
    }
    EXPECT_EQ(Text(IDC_DELETE_TEXT), "删掉");
    for (int id : {IDC_INSERT_TEXT, IDC_INSERT_POSITION, IDC_REPLACE_FIND, IDC_REPLACE_WITH, IDC_SEQ_BASE_TEXT,
                   IDC_SEQ_START_NUMBER, IDC_SEQ_EXTENSION}) {
        // Each box was given its own id as text, so a text that was lost or ended up in another
        // box shows here.
        EXPECT_EQ(Text(id), std::to_string(id));
    }
    EXPECT_EQ(Text(IDC_PROGRESS_TEXT), "- / -");
}

TEST_F(MainWindow, ASecondShowingKeepsTheModeAndItsInputs) {
    ChooseMode(IDC_MODE_INSERT);
    Type(IDC_INSERT_TEXT, L"新");
    m_dialog->InitDialog();  // as the toolkit does at each showing
    // A new window starts in Delete, so finding Insert still chosen shows that the second
    // initialisation did not reset the mode.
    EXPECT_EQ(m_dialog->mode(), RenameMode::Insert);
    EXPECT_TRUE(static_cast<wxRadioButton*>(Control(IDC_MODE_INSERT))->GetValue());
    EXPECT_FALSE(static_cast<wxRadioButton*>(Control(IDC_MODE_DELETE))->GetValue());
    EXPECT_TRUE(Control(IDC_INSERT_TEXT)->IsEnabled());
    EXPECT_FALSE(Control(IDC_DELETE_TEXT)->IsEnabled());
    EXPECT_EQ(Text(IDC_INSERT_TEXT), "新");
}

TEST_F(MainWindow, EnterPressesStartAndNeverCloses) {
    for (int focus : {IDC_DELETE_TEXT, IDC_FILE_LIST}) {
        Control(focus)->SetFocus();
        // A wxEVT_CHAR_HOOK event travels up from the control to its parents, so sending it to the
        // focused control also reaches a handler in the dialog.
        wxKeyEvent enter(wxEVT_CHAR_HOOK);
        enter.m_keyCode = WXK_RETURN;
        enter.SetEventObject(Control(focus));
        // No folder has been chosen, so Start answers with this request for one; the box is the
        // proof that Enter pressed it.
        wxTEST_DIALOG(Control(focus)->ProcessWindowEvent(enter), ExpectMessageBox(L"请选择文件夹", L"提示"));
        EXPECT_TRUE(m_dialog->IsShown());
    }
    EXPECT_TRUE(m_opened.empty());
}

TEST_F(MainWindow, TabWalksTheEnabledControlsWithOneStopForTheModes) {
    if (!CanSimulateInput()) GTEST_SKIP() << "real key presses and clicks need an X display";
    ChooseMode(IDC_MODE_SEQUENCE);
    FocusForTyping(Control(IDOK));
    std::vector<int> order{FocusId()};
    wxUIActionSimulator simulator;
    // Eight steps record nine stops with the starting one. The last must be the Start button
    // again, which shows that the walk is a closed ring of eight controls.
    for (int step = 0; step < 8; ++step) {
        const int before = FocusId();
        simulator.Char(WXK_TAB);
        // The key comes back through the window system some time later, so the step waits for the
        // focus to move before recording it.
        PumpUntil([before] { return FocusId() != before; });
        order.push_back(FocusId());
    }
    // The folder box is disabled; the mode group is one stop, the checked radio;
    // the Sequence inputs come in screen order, the extension box before the list.
    EXPECT_EQ(order, (std::vector<int>{IDOK, IDC_CHOOSE_FOLDER, IDC_MODE_SEQUENCE, IDC_SEQ_BASE_TEXT, IDC_SEQ_START_NUMBER,
                                       IDC_SEQ_EXTENSION, IDC_FILE_LIST, IDC_ABOUT_BUTTON, IDOK}));
}

TEST_F(MainWindow, ARealEnterKeyPressesStartOnce) {
    if (!CanSimulateInput()) GTEST_SKIP() << "real key presses and clicks need an X display";
    FocusForTyping(Control(IDC_DELETE_TEXT));
    wxUIActionSimulator simulator;
    // One message box, not two: the key must not also reach the platform's own default-button handling.
    wxTEST_DIALOG(
        {
            simulator.Char(WXK_RETURN);
            Pump(300);
        },
        ExpectMessageBox(L"请选择文件夹", L"提示"));
    // Leaves time for a second press to show itself after the expected box has been answered.
    Pump(200);
    EXPECT_TRUE(m_dialog->IsShown());
}

TEST_F(MainWindow, EscapeEndsTheModalDialog) {
    AllowRealDialogs real;
    // Queued before ShowModal because that call blocks; its modal loop then delivers the key.
    m_dialog->CallAfter([this] {
        wxKeyEvent escape(wxEVT_CHAR_HOOK);
        escape.m_keyCode = WXK_ESCAPE;
        escape.SetEventObject(Control(IDC_DELETE_TEXT));
        Control(IDC_DELETE_TEXT)->ProcessWindowEvent(escape);
    });
    // The fixture's window is already up without a modal loop, so it is hidden first and ShowModal
    // shows it itself.
    m_dialog->Hide();
    EXPECT_EQ(m_dialog->ShowModal(), wxID_CANCEL);
}

TEST_F(MainWindow, CloseBoxEndsTheModalDialog) {
    AllowRealDialogs real;
    // Outside a modal loop this command hides the window; here it must end the loop with
    // wxID_CANCEL.
    m_dialog->CallAfter([this] { m_dialog->OnSysCommand(0xF060, 0); });
    m_dialog->Hide();
    EXPECT_EQ(m_dialog->ShowModal(), wxID_CANCEL);
}

TEST_F(MainWindow, NumberBoxesRefuseTypedLettersAndMinus) {
    if (!CanSimulateInput()) GTEST_SKIP() << "real key presses and clicks need an X display";
    ChooseMode(IDC_MODE_SEQUENCE);
    // Insert has to be the mode in force, since the two boxes typed into below are enabled only in
    // it.
    ChooseMode(IDC_MODE_INSERT);
    {
        // An ordinary box first: it takes all five characters, which shows that the simulated keys
        // arrive, so those missing from the number box below were refused and not lost.
        auto* plain = static_cast<wxTextCtrl*>(Control(IDC_INSERT_TEXT));
        FocusForTyping(plain);
        wxUIActionSimulator simulator;
        simulator.Text("1a-2B");
        PumpUntil([plain] { return plain->GetValue() == "1a-2B"; });
        EXPECT_EQ(Utf8(plain->GetValue()), "1a-2B");
    }
    for (int id : {IDC_INSERT_POSITION}) {
        auto* box = static_cast<wxTextCtrl*>(Control(id));
        FocusForTyping(box);
        wxUIActionSimulator simulator;
        // The last digit tells when every key before it has been handled.
        simulator.Text("1a-2B9");
        PumpUntil([box] { return box->GetValue().EndsWith("9"); });
        // Of 1a-2B9 the a, the minus and the B are refused, which leaves 129.
        EXPECT_EQ(Utf8(box->GetValue()), "129");
    }
    // Pasted text is taken as it is; the number rule decides what it means.
    Type(IDC_SEQ_START_NUMBER, L"-5x");
    EXPECT_EQ(Text(IDC_SEQ_START_NUMBER), "-5x");
}

}  // namespace
}  // namespace quillmark::testing
