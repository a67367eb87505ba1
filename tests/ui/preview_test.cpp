// The preview pane: the library's preview of the main window's pass, in the window's
// own area beside its boxes, following every change, agreeing with the real pass file
// for file, and closed by its button, Esc or the command that opened it.
#include <wx/display.h>
#include <wx/modalhook.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <set>

#include "tests/ui/ui_test_support.h"
#include "ui/preview_pane.h"
#include "ui/window_placement.h"

namespace quillmark::testing {
namespace {

// Answers every message box with OK and counts them: the failure boxes of a pass
// whose order of files the folder decides.
class CountMessageBoxes : public wxModalDialogHook {
public:
    // The hook works from construction to destruction, so the scope of the object decides which
    // boxes are answered and counted.
    CountMessageBoxes() { Register(); }
    ~CountMessageBoxes() override { Unregister(); }
    int boxes = 0;

protected:
    // wxWidgets calls this before a modal dialog is shown. Any result but wxID_NONE becomes the
    // dialog's answer and the dialog does not appear, so the pass runs on without a user. The
    // check makes the test fail if some other kind of dialog turns up, which would be answered and
    // counted too.
    int Enter(wxDialog* dialog) override {
        EXPECT_TRUE(wxDynamicCast(dialog, wxMessageDialog) != nullptr);
        ++boxes;
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

class Preview : public MainWindowTest {
protected:
    void SetUp() override {
#if !defined(_WIN32)
        // Set before the base set-up, so that whatever runs in there already finds the test's own
        // state folder and not that of the user.
        setenv("XDG_STATE_HOME", m_state.path().c_str(), 1);
#endif
        MainWindowTest::SetUp();
    }
    void TearDown() override {
        MainWindowTest::TearDown();
#if !defined(_WIN32)
        // Taken away only after the base tear-down, so that the variable still points to the
        // test's folder while the window is being closed.
        unsetenv("XDG_STATE_HOME");
#endif
    }
    // The menu command opens the pane, or closes it when it is open.
    void ChoosePreviewCommand() {
        // Handled at once inside ProcessWindowEvent, without a real menu. The pumping afterwards
        // gives the pane time to act on events that the command has queued.
        wxCommandEvent choose(wxEVT_MENU, IDM_PREVIEW);
        m_dialog->ProcessWindowEvent(choose);
        Pump(100);
    }
    // The command is a toggle, so it is sent only when the pane is missing or closed; calling this
    // with the pane open leaves it open. The check does not end the test, so after a failure the
    // result may be null.
    ui::PreviewPane* Open() {
        if (m_dialog->preview() == nullptr || !m_dialog->preview()->IsOpen()) ChoosePreviewCommand();
        ui::PreviewPane* preview = m_dialog->preview();
        EXPECT_TRUE(preview != nullptr && preview->IsOpen());
        return preview;
    }
    // Needed after every change of input and before rows or counts are read. The tests assert the
    // result, so a preview that does not get ready in time ends the test here and not in a
    // misleading comparison of texts.
    bool WaitFor(ui::PreviewPane* preview) {
        return PumpUntil([preview] { return preview->ready(); }, 10000);
    }
    // Types as a user does: the box tells the window of each change.
    void TypeLive(int id, const wxString& text) { static_cast<wxTextCtrl*>(Control(id))->SetValue(text); }
    // One line per file: old name, new name, outcome, such as "a1 | b1 | 改名". The lines keep the
    // pane's order, so a test with several files sorts them before comparing.
    std::vector<std::string> Rows(ui::PreviewPane* preview) {
        std::vector<std::string> rows;
        for (std::size_t i = 0; i < preview->RowCount(); ++i) {
            rows.push_back(Utf8(preview->RowText(i, 0) + L" | " + preview->RowText(i, 1) + L" | " +
                                preview->RowText(i, 2)));
        }
        return rows;
    }

    // A member of the fixture, so it is destroyed after TearDown and the folder exists for as long
    // as the variable names it.
    TempFolder m_state;
};

// Works out from the preview what the folder should hold after the pass, runs the pass, then
// compares with the disk. In the first case a1 becomes b1, ab becomes bb, a2 stays because b2 is
// taken, and b2 and keep stay: five names and one failure.
TEST_F(Preview, ItsRowsAreTheOutcomesOfTheRealPass) {
    struct Row {
        const char* label;
        int radio;
        std::vector<std::pair<int, const wchar_t*>> inputs;
        std::vector<std::u16string> files;
    };
    const std::vector<Row> rows = {
        // a2 clashes with b2, which stays as it is; keep stays too.
        {"clash and unchanged", IDC_MODE_REPLACE, {{IDC_REPLACE_FIND, L"a"}, {IDC_REPLACE_WITH, L"b"}},
         {u"a1", u"a2", u"b2", u"keep", u"ab"}},
        // Each new name is the old name of another file: whether it is free yet
        // depends on the order of the pass.
        {"chain", IDC_MODE_INSERT, {{IDC_INSERT_TEXT, L"z"}, {IDC_INSERT_POSITION, L"1"}},
         {u"a", u"za", u"zza", u"zzza"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        TempFolder folder;
        for (const auto& name : row.files) folder.AddFile(name);
        ChooseFolder(folder);
        ChooseMode(row.radio);
        for (const auto& [id, text] : row.inputs) TypeLive(id, text);
        ui::PreviewPane* preview = Open();
        ASSERT_TRUE(WaitFor(preview));

        // What the preview foresees: each file under its new name, or its old one.
        std::set<std::string> foreseen;
        // In the chain the number depends on the order. Taken as a, za, zza, zzza, the first three
        // find their new name in use and fail; taken backwards, none fails. So no fixed number is
        // expected, only that preview and pass agree.
        int failures = 0;
        for (std::size_t i = 0; i < preview->RowCount(); ++i) {
            const wxString outcome = preview->RowText(i, 2);
            const bool renamed = outcome == L"改名";
            // Any outcome other than "改名" and "不变" is the text of a cause, and so counts as a
            // failure.
            failures += !renamed && outcome != L"不变";
            // A file that fails or does not change is expected under its old name, in column 0; a
            // renamed one under its new name, in column 1.
            foreseen.insert(Utf8(preview->RowText(i, renamed ? 1 : 0)));
        }
        EXPECT_EQ(preview->RowCount(), row.files.size());

        // Created right before the click, so that the count holds the boxes of the pass and none
        // from the set-up.
        CountMessageBoxes boxes;
        Click(IDOK);
        std::set<std::string> found;
        for (const auto& name : folder.Entries()) found.insert(Utf8(ui::ToWx(name)));
        EXPECT_EQ(found, foreseen);
        // The pass has to show one box per foreseen failure, so a failure that is passed over in
        // silence is caught as well.
        EXPECT_EQ(boxes.boxes, failures);
        // The pass refreshes the preview: now every name is as it stands.
        ASSERT_TRUE(WaitFor(preview));
        EXPECT_EQ(preview->RowCount(), row.files.size());
    }
}

// Changes one input after another with the pane open, and waits after each step. The pane is not
// opened again in between, so each new count must come from the change itself.
TEST_F(Preview, FollowsTypingTheModeAndTheFolderAndSaysWhyAFileWouldFail) {
    TempFolder folder;
    folder.AddFile(u"IMG_1.jpg");
    folder.AddFile(u"照片_1.jpg");
    ChooseFolder(folder);
    ChooseMode(IDC_MODE_REPLACE);
    ui::PreviewPane* preview = Open();
    ASSERT_TRUE(WaitFor(preview));
    // The text to find is still empty, which leaves both names as they are.
    EXPECT_EQ(Utf8(preview->CountsText()), "共 2 个文件：将改名 0 个，名字不变 2 个，预计失败 0 个");

    TypeLive(IDC_REPLACE_FIND, L"IMG_");
    TypeLive(IDC_REPLACE_WITH, L"照片_");
    ASSERT_TRUE(WaitFor(preview));
    // IMG_1.jpg would become 照片_1.jpg, which the other file has, so it fails. The other name does
    // not contain "IMG_" and stays.
    EXPECT_EQ(Utf8(preview->CountsText()), "共 2 个文件：将改名 0 个，名字不变 1 个，预计失败 1 个");
    std::vector<std::string> rows = Rows(preview);
    // The order of the rows is not part of this test. Sorted by bytes, "IMG" comes before the
    // Chinese name in UTF-8.
    std::sort(rows.begin(), rows.end());
    // The cause in the failure box's own words.
    const std::string path = Utf8(ui::ToWx(folder.FullPath(u"IMG_1.jpg")));
    EXPECT_EQ(rows, (std::vector<std::string>{"IMG_1.jpg | 照片_1.jpg | 拒绝访问 " + path + "。",
                                              "照片_1.jpg | 照片_1.jpg | 不变"}));

    TypeLive(IDC_REPLACE_WITH, L"PIC_");
    ASSERT_TRUE(WaitFor(preview));
    // PIC_1.jpg is free, so the same file goes from failing to being renamed.
    EXPECT_EQ(Utf8(preview->CountsText()), "共 2 个文件：将改名 1 个，名字不变 1 个，预计失败 0 个");

    ChooseMode(IDC_MODE_DELETE);
    TypeLive(IDC_DELETE_TEXT, L"_1");
    ASSERT_TRUE(WaitFor(preview));
    // The replace boxes still hold their texts, but the mode now decides: the names become IMG.jpg
    // and 照片.jpg.
    EXPECT_EQ(Utf8(preview->CountsText()), "共 2 个文件：将改名 2 个，名字不变 0 个，预计失败 0 个");

    TempFolder other;
    ChooseFolder(other);
    ASSERT_TRUE(WaitFor(preview));
    // An empty folder also gets ready and has its counts, all zero, so nothing of the former
    // folder may be left.
    EXPECT_EQ(Utf8(preview->CountsText()), "共 0 个文件：将改名 0 个，名字不变 0 个，预计失败 0 个");
    EXPECT_EQ(folder.Entries(), (std::vector<std::u16string>{u"IMG_1.jpg", u"照片_1.jpg"})) << "a preview renames nothing";
}

TEST(PreviewNote, WrapsAtSpacesAndBetweenChineseCharactersKeepingMarksWithTheirText) {
    // Chinese characters are two units wide, the rest one.
    const auto measure = [](const wxString& text) {
        int width = 0;
        // Full-width marks such as "、" and "（" lie above this limit too and count as two units.
        for (wxUniChar c : text) width += c.GetValue() >= 0x2E80 ? 2 : 1;
        return width;
    };
    struct Row {
        const char* label;
        const wchar_t* text;
        int width;
        std::vector<std::string> lines;
    };
    // With width 8, "权限不足" would just fit, but then "、" would start the next line, so "足" moves
    // down with it. With width 4, "x（" fits but "如" does not, and the opening mark may not end a
    // line, so the break comes before it.
    const std::vector<Row> rows = {
        {"at a space, which is dropped", L"abc def ghi", 7, {"abc def", "ghi"}},
        {"between Chinese characters, no mark at a line's start", L"权限不足、文件", 8, {"权限不", "足、文件"}},
        {"an opening mark stays with what follows", L"x（如", 4, {"x", "（如"}},
        {"a word wider than the line is cut", L"abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"a character wider than the line has a line of its own", L"权限", 1, {"权", "限"}},
        {"everything fits", L"FAT、exFAT", 40, {"FAT、exFAT"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        std::vector<std::string> lines;
        for (const wxString& line : ui::WrapToWidth(row.text, row.width, measure)) lines.push_back(Utf8(line));
        EXPECT_EQ(lines, row.lines);
    }
}

TEST(PreviewPlacement, BelowWhereTheWorkAreaIsHighEnoughElseRightElseTheLargerRoom) {
    using Side = ui::PreviewPlacement::Side;
    struct Row {
        const char* label;
        wxSize workArea;
        Side side;
        wxSize pane;
    };
    const wxSize fixedClient(680, 500);
    const wxSize frame(2, 38);
    // The fixed window with its frame is 682 by 538. On 1366x738 that leaves 684 to the right
    // against 200 below; on 700x800 it leaves 18 against 262. The rows hold only while
    // kPreviewHeight is from 262 to 456 and kPreviewWidth from 684 to 1238; outside that, other
    // sides or sizes come out.
    const std::vector<Row> rows = {
        {"1280x1024: below, as wide as the window", {1280, 994}, Side::below, {680, ui::kPreviewHeight}},
        {"just high enough for below", {1280, 500 + 38 + ui::kPreviewHeight}, Side::below, {680, ui::kPreviewHeight}},
        {"wide and low: right, as high as the window", {1920, 760}, Side::right, {ui::kPreviewWidth, 500}},
        {"1366x768: too low and too narrow, right has more room", {1366, 738}, Side::right, {1366 - 682, 500}},
        {"tall and narrow: below has more room", {700, 800}, Side::below, {680, 800 - 538}},
        {"no room at all", {600, 500}, Side::below, {680, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const ui::PreviewPlacement placement =
            ui::PlacePreview(fixedClient, frame, row.workArea, wxSize(ui::kPreviewWidth, ui::kPreviewHeight));
        EXPECT_EQ(placement.side, row.side);
        EXPECT_EQ(placement.paneSize, row.pane);
        // The fit is checked only where the window fits without the pane. On 600x500 it is already
        // too large, and the pane gets height 0, not a negative one.
        if (placement.paneSize.x > 0 && placement.paneSize.y > 0 && row.workArea.x >= 682 && row.workArea.y >= 538) {
            // The grown window fits the work area.
            const wxSize grown = placement.side == Side::below ? fixedClient + frame + wxSize(0, placement.paneSize.y)
                                                               : fixedClient + frame + wxSize(placement.paneSize.x, 0);
            EXPECT_LE(grown.x, row.workArea.x);
            EXPECT_LE(grown.y, row.workArea.y);
        }
    }
}

TEST(WindowPlacement, KeepInsideMovesTheWindowAsLittleAsItTakes) {
    struct Row {
        const char* label;
        wxRect window;
        wxRect workArea;
        wxPoint expected;
    };
    // The window moves back by just what sticks out: 1280 - 600 gives x 680, and 994 - 800 gives y
    // 194. For the window that is too large, 1280 - 1400 would be left of the work area, so the
    // left and top edges win.
    const std::vector<Row> rows = {
        {"inside stays", {100, 100, 600, 800}, {0, 0, 1280, 994}, {100, 100}},
        {"off the right edge", {900, 100, 600, 400}, {0, 0, 1280, 994}, {680, 100}},
        {"off the bottom", {100, 500, 600, 800}, {0, 0, 1280, 994}, {100, 194}},
        {"a panel on the left and one on top", {10, 5, 600, 400}, {64, 30, 1216, 964}, {64, 30}},
        {"larger than the work area: its top-left corner", {300, 300, 1400, 1100}, {0, 30, 1280, 994}, {0, 30}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const wxRect moved = ui::KeepInside(row.window, row.workArea);
        EXPECT_EQ(moved.GetPosition(), row.expected);
        // The size stays even when the window is larger than the work area.
        EXPECT_EQ(moved.GetSize(), row.window.GetSize());
    }
}

// The controls of the fixed layout: every child of the window but the pane.
std::vector<std::pair<wxWindow*, wxRect>> FixedControls(CQuillmarkDlg* dialog) {
    std::vector<std::pair<wxWindow*, wxRect>> controls;
    for (wxWindow* child : dialog->GetChildren()) {
        // Before the first opening preview() may be null, and then nothing is left out. Hidden
        // children are skipped. The rectangles are in the window's client coordinates, like the
        // pane's, so the two can be compared.
        if (child != dialog->preview() && child->IsShown()) controls.emplace_back(child, child->GetRect());
    }
    return controls;
}

TEST_F(Preview, OpensInTheWindowsOwnAreaClearOfEveryBoxAndClosesBackToTheFixedLayout) {
    const wxSize fixedClient = m_dialog->GetClientSize();
    // Taken before the pane first opens; both rounds are held against this one record, so a shift
    // that builds up from opening to opening shows.
    const auto controls = FixedControls(m_dialog);
    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE(step == 0 ? "first opening" : "opened again");
        ui::PreviewPane* preview = Open();
        // The window system may resize the window some time after the command. The result is not
        // used, since the checks below fail by themselves if the size did not change.
        PumpUntil([&] { return m_dialog->GetClientSize() != fixedClient; }, 3000);
        const wxRect pane = preview->GetRect();
        EXPECT_TRUE(wxRect(m_dialog->GetClientSize()).Contains(pane)) << "the pane is outside the client area";
        EXPECT_GE(pane.width, 200);
        EXPECT_GE(pane.height, 200);
        for (const auto& [control, rect] : controls) {
            EXPECT_EQ(control->GetRect(), rect) << "a control of the fixed layout moved: " << control->GetId();
            EXPECT_FALSE(rect.Intersects(pane)) << "the pane covers control " << control->GetId();
        }
        // The whole window within the display's work area.
        const wxRect workArea = wxDisplay(m_dialog).GetClientArea();
        EXPECT_LE(m_dialog->GetSize().x, workArea.width);
        EXPECT_LE(m_dialog->GetSize().y, workArea.height);
        // KeepInside gives back the same rectangle only if the window already lies within the work
        // area, so this checks the position, where the two lines above check the size.
        EXPECT_EQ(ui::KeepInside(m_dialog->GetScreenRect(), workArea), m_dialog->GetScreenRect());

        ChoosePreviewCommand();
        EXPECT_FALSE(preview->IsOpen());
        EXPECT_FALSE(preview->IsShown());
        PumpUntil([&] { return m_dialog->GetClientSize() == fixedClient; }, 3000);
        EXPECT_EQ(m_dialog->GetClientSize(), fixedClient);
        for (const auto& [control, rect] : controls) EXPECT_EQ(control->GetRect(), rect);
    }
}

TEST_F(Preview, TypingInTheBoxesKeepsTheFocusThereWithThePaneOpen) {
    TempFolder folder;
    folder.AddFile(u"a1");
    ChooseFolder(folder);
    ChooseMode(IDC_MODE_REPLACE);
    FocusForTyping(Control(IDC_REPLACE_FIND));
    ui::PreviewPane* preview = Open();
    EXPECT_EQ(FocusId(), IDC_REPLACE_FIND) << "opening the pane took the focus from the box";
    TypeLive(IDC_REPLACE_FIND, L"a");
    TypeLive(IDC_REPLACE_WITH, L"b");
    ASSERT_TRUE(WaitFor(preview));
    EXPECT_EQ(Rows(preview), (std::vector<std::string>{"a1 | b1 | 改名"}));
    EXPECT_TRUE(Control(IDC_REPLACE_FIND)->IsShownOnScreen());
    EXPECT_TRUE(preview->rowList()->IsShownOnScreen());
}

// Sends a key as the toolkit does: to the window with the focus first, then up.
void PressInFocus(int key) {
    wxWindow* focus = wxWindow::FindFocus();
    ASSERT_NE(focus, nullptr);
    // A key event of this type travels up through the parents until one handles it. With the focus
    // in the pane's list, the pane therefore gets the key before the main window does.
    wxKeyEvent press(wxEVT_CHAR_HOOK);
    press.m_keyCode = key;
    press.SetEventObject(focus);
    focus->ProcessWindowEvent(press);
    Pump(100);
}

TEST_F(Preview, EscAndTheCloseButtonCloseThePaneAloneAndTheFocusGoesBack) {
    struct Row {
        const char* label;
        int box;
        bool byButton;
    };
    const std::vector<Row> rows = {
        {"Esc in the list", IDC_DELETE_TEXT, false},
        {"the close button", IDC_DELETE_TEXT, true},
        {"from the start button", IDOK, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // The pane has to remember where the focus was when it opened, so the focus is set and
        // confirmed first.
        FocusForTyping(Control(row.box));
        ASSERT_EQ(FocusId(), row.box);
        ui::PreviewPane* preview = Open();
        if (row.byButton) {
            wxButton* close = nullptr;
            for (wxWindow* child : preview->GetChildren()) {
                // Takes the last button among the pane's children; the check of the label below
                // makes sure it is the right one.
                if (auto* button = wxDynamicCast(child, wxButton)) close = button;
            }
            ASSERT_NE(close, nullptr);
            EXPECT_EQ(Utf8(close->GetLabel()), "关闭预览");
            // A real click would bring the focus here as well. Closing then hides the very control
            // that has the focus, which is the case where it could get lost.
            close->SetFocus();
            Pump(100);
            wxCommandEvent click(wxEVT_BUTTON, close->GetId());
            click.SetEventObject(close);
            close->ProcessWindowEvent(click);
        } else {
            preview->rowList()->SetFocus();
            Pump(100);
            PressInFocus(WXK_ESCAPE);
        }
        Pump(100);
        EXPECT_FALSE(preview->IsOpen());
        // An Esc that the pane let through would reach the main window and close it.
        EXPECT_TRUE(m_dialog->IsShown()) << "the main window went too";
        EXPECT_EQ(FocusId(), row.box) << "the focus did not go back";
    }
}

TEST_F(Preview, EscInTheMainWindowStillEndsTheProgramWithThePaneOpen) {
    Open();
    AllowRealDialogs real;
    // Queued beforehand, because ShowModal does not return until the window ends; the key is
    // pressed from within its event loop.
    m_dialog->CallAfter([this] {
        Control(IDC_DELETE_TEXT)->SetFocus();
        PressInFocus(WXK_ESCAPE);
    });
    m_dialog->Hide();
    EXPECT_EQ(m_dialog->ShowModal(), wxID_CANCEL);
}

TEST_F(Preview, ARealEscKeyInThePaneClosesItAlone) {
    if (!CanSimulateInput()) GTEST_SKIP() << "no simulated keys on this display server";
    FocusForTyping(Control(IDC_DELETE_TEXT));
    ui::PreviewPane* preview = Open();
    // A simulated key goes to whatever has the system's focus, so the list must really have it
    // before the key is sent.
    FocusForTyping(preview->rowList());
    wxUIActionSimulator simulator;
    simulator.Char(WXK_ESCAPE);
    // The key comes back through the system's own queue, at a time the test does not control. The
    // check after it is needed because the wait may also end by running out of time.
    PumpUntil([preview] { return !preview->IsOpen(); });
    EXPECT_FALSE(preview->IsOpen());
    EXPECT_TRUE(m_dialog->IsShown());
    EXPECT_EQ(FocusId(), IDC_DELETE_TEXT);
}

TEST_F(Preview, TheNoteWrapsToTheWidthThePaneReallyHas) {
    ui::PreviewPane* preview = Open();
    Pump(200);
    // 0 stands for the width the pane got on opening; 300 is set on the pane directly, so the note
    // must wrap again on a mere change of size.
    for (int width : {0, 300}) {
        SCOPED_TRACE(width == 0 ? "as opened" : "narrowed");
        if (width > 0) {
            preview->SetSize(wxSize(width, preview->GetSize().y));
            Pump(200);
        }
        wxStaticText* note = preview->note();
        const wxRect room = note->GetRect();
        EXPECT_LE(room.GetRight(), preview->GetClientSize().x) << "the note runs past the pane";
        // The note's label holds the wrapped text with its line breaks. The '\0' turns off
        // wxSplit's escape character, so a backslash in the text stays as it is.
        const wxArrayString lines = wxSplit(note->GetLabel(), '\n', '\0');
        // With a single line nothing would have been wrapped, and the checks below would show
        // little.
        EXPECT_GE(lines.size(), 2u);
        int height = 0;
        for (const wxString& line : lines) {
            const wxSize extent = note->GetTextExtent(line);
            EXPECT_LE(extent.x, room.width) << Utf8(line);
            height += extent.y;
        }
        EXPECT_GE(room.height, height) << "a line of the note is cut off";
        EXPECT_FALSE(preview->rowList()->GetRect().Intersects(room));
    }
}

}  // namespace
}  // namespace quillmark::testing
