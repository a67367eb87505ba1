#include <wx/uiaction.h>

#include <algorithm>
#include <new>
#include <thread>

#include "tests/ui/ui_test_support.h"

namespace quillmark::testing {
namespace {

using RunControl = MainWindowTest;

const std::array<int, 8> kInputs = {IDC_DELETE_TEXT,  IDC_INSERT_TEXT,   IDC_INSERT_POSITION,  IDC_REPLACE_FIND,
                                    IDC_REPLACE_WITH, IDC_SEQ_BASE_TEXT, IDC_SEQ_START_NUMBER, IDC_SEQ_EXTENSION};

#if defined(_WIN32)
// Windows drops the trailing dot of a name it is given, so "_." is stored as "_".
const std::u16string kUnderscoreDot = u"_";
#else
const std::u16string kUnderscoreDot = u"_.";
#endif

TEST_F(RunControl, EveryModeRenamesTheFolder) {
    struct Row {
        const char* label;
        int radio;
        std::vector<std::pair<int, const wchar_t*>> inputs;
        std::vector<std::u16string> before, after;
    };
    const std::vector<Row> rows = {
        {"delete", IDC_MODE_DELETE, {{IDC_DELETE_TEXT, L"草稿"}},
         {u"报告草稿.doc", u".草稿", u"keep.txt"}, {kUnderscoreDot, u"keep.txt", u"报告.doc"}},
        {"insert", IDC_MODE_INSERT, {{IDC_INSERT_TEXT, L"新_"}, {IDC_INSERT_POSITION, L"1"}},
         {u"a.txt", u".hidden"}, {u"新_.hidden", u"新_a.txt"}},
        {"replace", IDC_MODE_REPLACE, {{IDC_REPLACE_FIND, L"old"}, {IDC_REPLACE_WITH, L"新"}},
         {u"old_v1.doc", u"bold.txt"}, {u"b新.txt", u"新_v1.doc"}},
        {"sequence", IDC_MODE_SEQUENCE, {{IDC_SEQ_BASE_TEXT, L"照片"}, {IDC_SEQ_START_NUMBER, L"7"}, {IDC_SEQ_EXTENSION, L"jpg"}},
         {u"x.png"}, {u"照片7.jpg"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        TempFolder folder;
        for (const auto& name : row.before) folder.AddFile(name);
        ChooseFolder(folder);
        ChooseMode(row.radio);
        for (const auto& [id, text] : row.inputs) Type(id, text);
        m_opened.clear();
        Click(IDOK);
        EXPECT_EQ(folder.Entries(), row.after);
        EXPECT_EQ(m_opened, std::vector<std::u16string>{u"https://www.brightfold.example"});
    }
}

TEST_F(RunControl, APassGivesTheWindowBackWithTheNewList) {
    TempFolder folder;
    for (const char16_t* name : {u"a1", u"a2", u"a3"}) folder.AddFile(name);
    ChooseFolder(folder);
    ChooseMode(IDC_MODE_REPLACE);
    Type(IDC_REPLACE_FIND, L"a");
    Type(IDC_REPLACE_WITH, L"b");
    Click(IDOK);

    EXPECT_EQ(ListRows(), (std::vector<std::string>{"b1", "b2", "b3"}));
    EXPECT_EQ(Text(IDC_FILE_LIST_LABEL), "文件列表：[ 3 个文件 ]");
    EXPECT_EQ(Text(IDC_PROGRESS_TEXT), "");
    EXPECT_EQ(Text(IDOK), "开始执行");
    const std::array<bool, 8> replaceRow = {false, false, false, true, true, false, false, false};
    for (std::size_t i = 0; i < kInputs.size(); ++i) EXPECT_EQ(Control(kInputs[i])->IsEnabled(), replaceRow[i]);
    EXPECT_TRUE(Control(IDC_CHOOSE_FOLDER)->IsEnabled());
    for (int radio : {IDC_MODE_DELETE, IDC_MODE_INSERT, IDC_MODE_REPLACE, IDC_MODE_SEQUENCE}) {
        EXPECT_TRUE(Control(radio)->IsEnabled());
    }
    EXPECT_EQ(m_opened.size(), 1u);
}

TEST_F(RunControl, AFailedRenameShowsOneBoxAndThePassGoesOn) {
    TempFolder folder;
    for (const char16_t* name : {u"a1", u"a2", u"a3"}) folder.AddFile(name);
    folder.AddFile(u"b2", "taken");
    ChooseFolder(folder);
    ChooseMode(IDC_MODE_REPLACE);
    Type(IDC_REPLACE_FIND, L"a");
    Type(IDC_REPLACE_WITH, L"b");

    const wxString failing = ui::ToWx(folder.FullPath(u"a2"));
    // Every other file is renamed, so the box shows over the count of the file
    // just before the failing one in the pass's order.
    std::int32_t place = 0;
    m_dialog->fileNames().ForEach([&](std::string_view name) {
        if (name == "a2") return false;
        ++place;
        return true;
    });
    const std::string progress = place == 0 ? "- / -" : std::to_string(place) + " / 4";
    wxTEST_DIALOG(Click(IDOK), ExpectMessageBox(L"拒绝访问 " + failing + L"。", L"错误提示", [this, progress] {
                      // The window is locked while the box waits.
                      EXPECT_EQ(Text(IDOK), "停止执行");
                      EXPECT_EQ(Text(IDC_PROGRESS_TEXT), progress);
                      EXPECT_FALSE(Control(IDC_CHOOSE_FOLDER)->IsEnabled());
                  }));
    EXPECT_EQ(folder.Entries(), (std::vector<std::u16string>{u"a2", u"b1", u"b2", u"b3"}));
    EXPECT_EQ(folder.Read(u"b2"), "taken");
    EXPECT_EQ(m_opened.size(), 1u);
}

TEST_F(RunControl, NoFolderAsksForOneAndOpensNothing) {
    wxTEST_DIALOG(Click(IDOK), ExpectMessageBox(L"请选择文件夹", L"提示"));
    EXPECT_TRUE(m_opened.empty());
    EXPECT_EQ(Text(IDOK), "开始执行");
    EXPECT_TRUE(Control(IDC_DELETE_TEXT)->IsEnabled());
    EXPECT_EQ(Text(IDC_PROGRESS_TEXT), "- / -");
}

TEST_F(RunControl, AnEmptyFolderMakesAnEmptyPass) {
    TempFolder folder;
    ChooseFolder(folder);
    Click(IDOK);
    EXPECT_EQ(Text(IDC_FILE_LIST_LABEL), "文件列表：[ 0 个文件 ]");
    EXPECT_EQ(Text(IDC_PROGRESS_TEXT), "");
    EXPECT_EQ(m_opened.size(), 1u);
}

TEST_F(RunControl, APressWhileBusyGivesTheInputsBackOnly) {
    TempFolder folder;
    folder.AddFile(u"a.txt");
    ChooseFolder(folder);
    ChooseMode(IDC_MODE_INSERT);
    m_dialog->EnableRunInputs(false);
    static_cast<wxButton*>(Control(IDOK))->SetLabel(L"停止执行");
    folder.AddFile(u"new.txt");  // not seen: the list is not refreshed

    Click(IDOK);
    EXPECT_EQ(Text(IDOK), "开始执行");
    EXPECT_TRUE(Control(IDC_INSERT_TEXT)->IsEnabled());
    EXPECT_TRUE(Control(IDC_INSERT_POSITION)->IsEnabled());
    EXPECT_FALSE(Control(IDC_DELETE_TEXT)->IsEnabled());
    EXPECT_TRUE(Control(IDC_CHOOSE_FOLDER)->IsEnabled());
    EXPECT_TRUE(Control(IDC_MODE_SEQUENCE)->IsEnabled());
    EXPECT_EQ(ListRows(), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(Text(IDC_PROGRESS_TEXT), "- / -");
    EXPECT_EQ(folder.Entries(), (std::vector<std::u16string>{u"a.txt", u"new.txt"}));
    EXPECT_EQ(m_opened.size(), 1u);
}

TEST_F(RunControl, AClickDuringAPassIsDroppedNotRunAfterIt) {
    if (!CanSimulateInput()) GTEST_SKIP() << "real key presses and clicks need an X display";
    TempFolder folder;
    folder.AddFile(u"a");
    ChooseFolder(folder);
    ChooseMode(IDC_MODE_INSERT);
    Type(IDC_INSERT_TEXT, L"x");
    Type(IDC_INSERT_POSITION, L"1");
    m_dialog->Raise();
    Pump(200);

    // A real click on the start button that reaches the window while the pass runs.
    wxUIActionSimulator simulator;
    simulator.MouseMove(Control(IDOK)->GetScreenRect().GetPosition() + wxPoint(10, 10));
    Pump(100);
    simulator.MouseClick();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    m_dialog->OnBnClickedStart();
    Pump(500);

    EXPECT_EQ(folder.Entries(), std::vector<std::u16string>{u"xa"});
    EXPECT_EQ(m_opened.size(), 1u);
}

TEST_F(RunControl, AfterAPassTheFocusIsBackSoEnterAndEscWork) {
    if (!CanSimulateInput()) GTEST_SKIP() << "real key presses and clicks need an X display";
    TempFolder folder;
    folder.AddFile(u"a-b");
    ChooseFolder(folder);
    Type(IDC_DELETE_TEXT, L"-");
    FocusForTyping(Control(IDC_DELETE_TEXT));
    wxUIActionSimulator simulator;
    simulator.Char(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([this] { return m_opened.size() == 1; }));
    Pump(100);
    EXPECT_EQ(folder.Entries(), std::vector<std::u16string>{u"ab"});
    EXPECT_EQ(FocusId(), IDC_DELETE_TEXT);

    simulator.Char(WXK_RETURN);
    EXPECT_TRUE(PumpUntil([this] { return m_opened.size() == 2; })) << "Enter right after a pass starts another";
    simulator.Char(WXK_ESCAPE);
    EXPECT_TRUE(PumpUntil([this] { return !m_dialog->IsShown(); })) << "Esc right after a pass ends the dialog";
}

// A window whose pass throws when the second file has been renamed, as a pass
// that runs out of memory would.
class ThrowingWindow : public CQuillmarkDlg {
public:
    using CQuillmarkDlg::CQuillmarkDlg;
    void ReportProgress(std::int32_t fileNumber, std::int32_t fileCount) override {
        if (fileNumber == 2) throw std::bad_alloc();
        CQuillmarkDlg::ReportProgress(fileNumber, fileCount);
    }
};

class FailingPass : public MainWindowTest {
protected:
    CQuillmarkDlg* MakeWindow(ui::DialogServices services) override { return new ThrowingWindow(std::move(services)); }
};

TEST_F(FailingPass, APassThatThrowsSaysSoAndGivesTheWindowBack) {
    TempFolder folder;
    for (const char16_t* name : {u"a1", u"a2", u"a3"}) folder.AddFile(name);
    ChooseFolder(folder);
    ChooseMode(IDC_MODE_REPLACE);
    Type(IDC_REPLACE_FIND, L"a");
    Type(IDC_REPLACE_WITH, L"b");
    wxTEST_DIALOG(Click(IDOK), ExpectMessageBox(L"内存不足，执行已中止。已改名的文件保留新名字，其余文件未改动。",
                                                L"错误提示"));

    // Two renames were done and stay done; the third file was not reached.
    const auto entries = folder.Entries();
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](const auto& name) { return name[0] == u'b'; }), 2);
    EXPECT_EQ(entries.size(), 3u);
    EXPECT_EQ(ListRows().size(), 3u);
    EXPECT_EQ(Text(IDC_FILE_LIST_LABEL), "文件列表：[ 3 个文件 ]");
    EXPECT_EQ(Text(IDOK), "开始执行");
    EXPECT_EQ(Text(IDC_PROGRESS_TEXT), "");
    EXPECT_TRUE(Control(IDC_REPLACE_FIND)->IsEnabled());
    EXPECT_TRUE(Control(IDC_CHOOSE_FOLDER)->IsEnabled());
    EXPECT_EQ(m_opened.size(), 1u);
}

TEST_F(RunControl, KeysPressedDuringAPassNeitherStartAnotherNorClose) {
    if (!CanSimulateInput()) GTEST_SKIP() << "real key presses and clicks need an X display";
    TempFolder folder;
    for (const char16_t* name : {u"a", u"b", u"c"}) folder.AddFile(name);
    ChooseFolder(folder);
    ChooseMode(IDC_MODE_INSERT);
    Type(IDC_INSERT_TEXT, L"x");
    Type(IDC_INSERT_POSITION, L"1");
    FocusForTyping(Control(IDC_INSERT_TEXT));
    // Whether the keys reached the window while the pass ran (they do on Windows,
    // through the toolkit's keyboard hook); either way they must do nothing.
    int keysDuringPass = 0;
    m_dialog->Bind(wxEVT_CHAR_HOOK, [&](wxKeyEvent& event) {
        if (Text(IDOK) == "停止执行") ++keysDuringPass;
        event.Skip();
    });

    // Real key presses that wait in the queue when the pass starts.
    wxUIActionSimulator simulator;
    simulator.Char(WXK_RETURN);
    simulator.Char(WXK_ESCAPE);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    m_dialog->OnBnClickedStart();
    Pump(500);

    std::printf("keys seen by the window during the pass: %d\n", keysDuringPass);
    EXPECT_EQ(folder.Entries(), (std::vector<std::u16string>{u"xa", u"xb", u"xc"}));
    EXPECT_EQ(m_opened.size(), 1u);
    EXPECT_TRUE(m_dialog->IsShown());
    EXPECT_EQ(Text(IDOK), "开始执行");
}

}  // namespace
}  // namespace quillmark::testing
