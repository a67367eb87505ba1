// The window's undo: a pass of the window journalled as quillmark-cli's are, taken
// back from the window's menu or its shortcut, whichever program made it.
#include <wx/msgdlg.h>

#include <cstdlib>
#include <filesystem>

#include "tests/ui/ui_test_support.h"

namespace quillmark::testing {
namespace {

// Expects the undo's question, checks that it holds each of `parts`, and answers it.
class ExpectUndoQuestion : public wxExpectModalBase<wxMessageDialog> {
public:
    ExpectUndoQuestion(std::vector<wxString> parts, int answer) : m_parts(std::move(parts)), m_answer(answer) {}

protected:
    int OnInvoked(wxMessageDialog* box) const override {
        EXPECT_EQ(Utf8(box->GetTitle()), "撤销上次执行");
        EXPECT_EQ(box->GetMessageDialogStyle() & wxYES_NO, wxYES_NO);
        for (const wxString& part : m_parts) {
            EXPECT_NE(box->GetMessage().Find(part), wxNOT_FOUND) << Utf8(part) << " in " << Utf8(box->GetMessage());
        }
        return m_answer;
    }

private:
    std::vector<wxString> m_parts;
    int m_answer;
};

class WindowUndo : public MainWindowTest {
protected:
    void SetUp() override {
#if !defined(_WIN32)
        // The journals of the tests go to a shelf of their own; Windows keeps them in
        // the prefix's own local application data.
        setenv("XDG_STATE_HOME", m_state.path().c_str(), 1);
#endif
        MainWindowTest::SetUp();
    }
    void TearDown() override {
        MainWindowTest::TearDown();
#if !defined(_WIN32)
        unsetenv("XDG_STATE_HOME");
#endif
    }
    // A Replace pass pressed in the window.
    void Replace(const TempFolder& folder, const wchar_t* find, const wchar_t* with) {
        ChooseFolder(folder);
        ChooseMode(IDC_MODE_REPLACE);
        Type(IDC_REPLACE_FIND, find);
        Type(IDC_REPLACE_WITH, with);
        Click(IDOK);
    }
    void Undo() {
        wxCommandEvent choose(wxEVT_MENU, IDM_UNDO_PASS);
        m_dialog->ProcessWindowEvent(choose);
    }
    void UndoByShortcut() {
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = 'Z';
        key.m_controlDown = true;
        key.m_shiftDown = true;
        m_dialog->ProcessWindowEvent(key);
    }

    TempFolder m_state;
};

TEST_F(WindowUndo, AWindowPassIsUndoneFromTheMenuAndASecondUndoMakesItAgain) {
    TempFolder folder;
    folder.AddFile(u"IMG_1.jpg", "one");
    folder.AddFile(u"IMG_2.jpg", "two");
    folder.AddFile(u"notes.txt", "three");
    EXPECT_FALSE(m_dialog->UndoAvailable());
    Replace(folder, L"IMG_", L"照片_");
    const std::vector<std::u16string> renamed = {u"notes.txt", u"照片_1.jpg", u"照片_2.jpg"};
    ASSERT_EQ(folder.Entries(), renamed);
    EXPECT_TRUE(m_dialog->UndoAvailable());

    // Asked first: a No changes nothing.
    wxTEST_DIALOG(Undo(), ExpectUndoQuestion({L"“替换”执行", L"2 个文件将改回原来的名字"}, wxID_NO));
    EXPECT_EQ(folder.Entries(), renamed);

    wxTEST_DIALOG(Undo(), ExpectUndoQuestion({L"2 个文件将改回原来的名字"}, wxID_YES));
    EXPECT_EQ(folder.Entries(), (std::vector<std::u16string>{u"IMG_1.jpg", u"IMG_2.jpg", u"notes.txt"}));
    EXPECT_EQ(folder.Read(u"IMG_1.jpg"), "one");
    EXPECT_EQ(folder.Read(u"IMG_2.jpg"), "two");
    EXPECT_EQ(folder.Read(u"notes.txt"), "three");
    // The window is given back as after a pass, its list refreshed.
    EXPECT_EQ(ListRows(), (std::vector<std::string>{"IMG_1.jpg", "IMG_2.jpg", "notes.txt"}));
    EXPECT_EQ(Text(IDOK), "开始执行");
    EXPECT_EQ(Text(IDC_PROGRESS_TEXT), "");
    EXPECT_TRUE(Control(IDC_REPLACE_FIND)->IsEnabled());
    EXPECT_FALSE(Control(IDC_DELETE_TEXT)->IsEnabled());
    EXPECT_TRUE(Control(IDC_CHOOSE_FOLDER)->IsEnabled());

    // The undo was journalled too: undoing it, by the shortcut, makes the pass again.
    wxTEST_DIALOG(UndoByShortcut(), ExpectUndoQuestion({L"“撤销”执行", L"2 个文件"}, wxID_YES));
    EXPECT_EQ(folder.Entries(), renamed);
    EXPECT_EQ(folder.Read(u"照片_2.jpg"), "two");
    EXPECT_EQ(m_opened.size(), 1u) << "only the start button opens the home page";
}

TEST_F(WindowUndo, AFileChangedSinceIsReportedAndLeftAlone) {
    TempFolder folder;
    folder.AddFile(u"a1", "one");
    folder.AddFile(u"a2", "two");
    Replace(folder, L"a", L"b");
    // b2 is replaced by another file of that name after the pass.
    std::filesystem::remove(folder.path() / "b2");
    folder.AddFile(u"b2", "someone else's");

    const wxString changed = ui::ToWx(folder.FullPath(u"b2")) + L" 在上次执行后已被改名、删除或改动，未撤销。";
    wxTEST_DIALOG(Undo(), ExpectUndoQuestion({L"1 个文件将改回原来的名字", L"另有 1 个文件"}, wxID_YES),
                  ExpectMessageBox(changed, L"错误提示"));
    EXPECT_EQ(folder.Entries(), (std::vector<std::u16string>{u"a1", u"b2"}));
    EXPECT_EQ(folder.Read(u"a1"), "one");
    EXPECT_EQ(folder.Read(u"b2"), "someone else's");
}

TEST_F(WindowUndo, WithNothingToUndoTheWindowSaysWhy) {
    wxTEST_DIALOG(Undo(), ExpectMessageBox(L"请选择文件夹", L"提示"));
    TempFolder folder;
    folder.AddFile(u"a");
    ChooseFolder(folder);
    EXPECT_FALSE(m_dialog->UndoAvailable());
    wxTEST_DIALOG(UndoByShortcut(),
                  ExpectMessageBox(L"这个文件夹没有可以撤销的执行：最近 90 天内每个文件夹的最后 20 次执行可以撤销。",
                                   L"撤销上次执行"));
    // A pass that renames nothing leaves nothing to undo.
    Replace(folder, L"zzz", L"y");
    EXPECT_FALSE(m_dialog->UndoAvailable());
    EXPECT_EQ(folder.Entries(), std::vector<std::u16string>{u"a"});
}

#if !defined(_WIN32)
TEST_F(WindowUndo, WhereNoJournalCanBeWrittenThePassRunsAndSaysSoOnce) {
    // The state folder is a file: no journal can be made in it.
    m_state.AddFile(u"quillmark", "not a folder");
    TempFolder folder;
    for (const char16_t* name : {u"a1", u"a2", u"a3"}) folder.AddFile(name);
    const wxString said = L"无法写入执行记录（" + ui::ToWx(EngineName(m_state.path() / "quillmark")) +
                          L"），本次执行将无法撤销。";
    wxTEST_DIALOG(Replace(folder, L"a", L"b"), ExpectMessageBox(said, L"提示"));
    EXPECT_EQ(folder.Entries(), (std::vector<std::u16string>{u"b1", u"b2", u"b3"}));
    EXPECT_FALSE(m_dialog->UndoAvailable());
}
#endif

#if !defined(_WIN32) && defined(QUILLMARK_CLI_PROGRAM)
// quillmark-cli, run on the same shelf as the window.
int RunCli(const std::string& arguments) {
    return std::system((std::string("'") + QUILLMARK_CLI_PROGRAM + "' " + arguments + " >/dev/null 2>&1").c_str());
}

TEST_F(WindowUndo, TheTerminalTakesBackAWindowPassAndTheWindowATerminalPass) {
    TempFolder folder;
    folder.AddFile(u"IMG_1.jpg", "one");
    Replace(folder, L"IMG_", L"照片_");
    ASSERT_EQ(folder.Entries(), std::vector<std::u16string>{u"照片_1.jpg"});
    const std::string dir = "'" + folder.path().string() + "'";
    EXPECT_EQ(RunCli("undo " + dir), 0);
    EXPECT_EQ(folder.Entries(), std::vector<std::u16string>{u"IMG_1.jpg"});

    EXPECT_EQ(RunCli("replace IMG_ PIC_ " + dir), 0);
    ASSERT_EQ(folder.Entries(), std::vector<std::u16string>{u"PIC_1.jpg"});
    wxTEST_DIALOG(Undo(), ExpectUndoQuestion({L"“替换”执行", L"1 个文件将改回原来的名字"}, wxID_YES));
    EXPECT_EQ(folder.Entries(), std::vector<std::u16string>{u"IMG_1.jpg"});
    EXPECT_EQ(folder.Read(u"IMG_1.jpg"), "one");
    EXPECT_EQ(ListRows(), std::vector<std::string>{"IMG_1.jpg"});
}
#endif

}  // namespace
}  // namespace quillmark::testing
