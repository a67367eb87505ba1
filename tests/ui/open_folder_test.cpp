// Starting on a folder without the picker: the folder given on the command line,
// and files or folders dropped on the window.
#include <wx/dnd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "app/start_arguments.h"
#include "tests/ui/ui_test_support.h"
#include "ui/folder_drop.h"

namespace quillmark::testing {
namespace {

using app::StartAction;

#if defined(_WIN32)
const std::u16string kSeparator = u"\\";
#else
const std::u16string kSeparator = u"/";
#endif

// The folder path of the picker for a path of the file system.
std::u16string PickedFolderPath(const std::filesystem::path& path) { return platform::FolderPathFrom(EngineName(path)); }

// A folder in the current folder, so that a path relative to it is short and on the
// same drive (the temporary folder may be on another one under Windows).
class FolderHere {
public:
    FolderHere() : m_name("quillmark-start-" + std::to_string(std::random_device()())) {
        std::filesystem::create_directory(m_name);
        std::ofstream(std::filesystem::path(m_name) / "here.txt") << "x";
    }
    ~FolderHere() {
        std::error_code ignored;
        std::filesystem::remove_all(m_name, ignored);
    }
    std::u16string relative() const { return EngineName(m_name); }
    std::u16string folderPath() const { return PickedFolderPath(std::filesystem::absolute(m_name)); }

private:
    std::string m_name;
};

TEST(StartArguments, ReadsAFolderHelpAndUsageErrors) {
    struct Row {
        const char* label;
        std::vector<std::u16string> arguments;
        StartAction action;
        std::u16string folder;
        std::string messageStart;
    };
    const std::string usage = "\n用法：quillmark [文件夹]";
    const std::vector<Row> rows = {
        {"nothing", {}, StartAction::openWindow, u"", ""},
        {"a folder", {u"照片"}, StartAction::openWindow, u"照片", ""},
        {"a folder after --", {u"--", u"-草稿"}, StartAction::openWindow, u"-草稿", ""},
        {"a lone dash is a name", {u"-"}, StartAction::openWindow, u"-", ""},
        {"help", {u"--help"}, StartAction::showHelp, u"", "用法：quillmark [文件夹]\n"},
        {"help after a folder", {u"a", u"-h"}, StartAction::showHelp, u"", "用法：quillmark [文件夹]\n"},
        {"two folders", {u"a", u"b"}, StartAction::usageError, u"", "只能给出一个文件夹。" + usage},
        {"two after --", {u"--", u"a", u"--"}, StartAction::usageError, u"", "只能给出一个文件夹。" + usage},
        {"an unknown option", {u"--verbose", u"a"}, StartAction::usageError, u"", "未知的选项“--verbose”。" + usage},
        {"an empty folder", {u""}, StartAction::usageError, u"", "文件夹不能为空。" + usage},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const app::StartRequest request = app::ReadStartArguments(row.arguments);
        EXPECT_EQ(request.action, row.action);
        EXPECT_EQ(request.folder, row.folder);
        EXPECT_EQ(Utf8(request.message).substr(0, row.messageStart.size()), row.messageStart);
    }
}

TEST(StartArguments, AUsageErrorIsABox) {
    wxTEST_DIALOG(app::ReportUsageError(L"只能给出一个文件夹。"), ExpectMessageBox(L"只能给出一个文件夹。", L"Quillmark"));
}

using StartFolder = MainWindowTest;

TEST_F(StartFolder, AFolderGivenIsChosenAsThePickerChoosesIt) {
    TempFolder folder;
    for (const char16_t* name : {u"b.txt", u"a.txt"}) folder.AddFile(name);
    folder.AddFolder(u"sub");
    folder.AddFile(u"sub/c.txt");
    const std::filesystem::path current = std::filesystem::current_path();
    FolderHere here;
#if defined(_WIN32)
    const std::u16string root = u"C:\\";
#else
    const std::u16string root = u"/";
#endif
    struct Row {
        const char* label;
        std::u16string given;
        std::u16string folderPath;
    };
    const std::vector<Row> rows = {
        {"a full path", EngineName(folder.path()), folder.FolderPath()},
        {"a relative path", here.relative(), here.folderPath()},
        {"a relative path with . and ..", u"." + kSeparator + here.relative() + kSeparator + u".." + kSeparator + here.relative(),
         here.folderPath()},
        {"a path with . and .. and a separator at its end",
         EngineName(folder.path()) + kSeparator + u"sub" + kSeparator + u".." + kSeparator + u"." + kSeparator,
         folder.FolderPath()},
        {"the current folder", u".", PickedFolderPath(current)},
        {"a root", root, root + kSeparator},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        ASSERT_FALSE(row.given.empty());
        app::ChooseStartFolder(*m_dialog, row.given);
        Pump();
        EXPECT_EQ(m_dialog->folderPath(), row.folderPath);
        EXPECT_EQ(Text(IDC_FOLDER_PATH), Utf8(ui::ToWx(row.folderPath)));
    }
    // The list and its count, as after a pick.
    app::ChooseStartFolder(*m_dialog, EngineName(folder.path()));
    EXPECT_EQ(ListRows(), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(Text(IDC_FILE_LIST_LABEL), "文件列表：[ 2 个文件 ]");
    EXPECT_EQ(m_picks, 0);
}

TEST_F(StartFolder, WhatIsNoFolderOpensTheWindowWithNothingChosenAndSaysSo) {
    TempFolder folder;
    folder.AddFile(u"notes.txt");
    const std::u16string missing = EngineName(folder.path() / "missing");
    const std::u16string file = EngineName(folder.path() / "notes.txt");
    for (const std::u16string& given : {missing, file}) {
        SCOPED_TRACE(Utf8(ui::ToWx(given)));
        app::ChooseStartFolder(*m_dialog, given);
        EXPECT_TRUE(m_dialog->folderPath().empty());
        // The box shows once the window's events run, over the window.
        wxTEST_DIALOG(Pump(), ExpectMessageBox(ui::CannotOpenFolderText(given), L"提示"));
        EXPECT_TRUE(m_dialog->folderPath().empty());
        EXPECT_EQ(Text(IDC_FOLDER_PATH), "");
        EXPECT_EQ(Text(IDC_FILE_LIST_LABEL), "文件列表：");
    }
    // A relative path is named in the box by its full path.
    FolderHere here;
    const std::u16string relativeMissing = here.relative() + kSeparator + u".." + kSeparator + u"missing-here";
    app::ChooseStartFolder(*m_dialog, relativeMissing);
    wxTEST_DIALOG(Pump(), ExpectMessageBox(ui::CannotOpenFolderText(EngineName(std::filesystem::current_path() / "missing-here")), L"提示"));
}

// Drops go through the toolkit's own call of a file drop target, with real paths.
class Drop : public MainWindowTest {
protected:
    wxFileDropTarget* Target(wxWindow* window) const {
        auto* target = dynamic_cast<wxFileDropTarget*>(window->GetDropTarget());
        EXPECT_NE(target, nullptr);
        return target;
    }
    // Drops the paths on a control (the window itself for 0) and lets the window act on them.
    bool DropOn(int id, const std::vector<std::filesystem::path>& paths) {
        wxArrayString files;
        for (const auto& path : paths) files.push_back(ui::ToWx(EngineName(path)));
        wxFileDropTarget* target = Target(id == 0 ? static_cast<wxWindow*>(m_dialog) : Control(id));
        const bool taken = target != nullptr && target->OnDropFiles(10, 10, files);
        Pump();
        return taken;
    }
};

TEST_F(Drop, ChoosesTheFolderOfWhatIsDroppedAndRefusesSeveralFolders) {
    TempFolder a, b;
    for (const char16_t* name : {u"a1.txt", u"a2.txt"}) a.AddFile(name);
    a.AddFolder(u"sub");
    a.AddFile(u"sub/s.txt");
    b.AddFile(u"b1.txt");
    const auto& pa = a.path();
    struct Row {
        const char* label;
        int on;
        std::vector<std::filesystem::path> items;
        std::u16string chosen;  // the folder path after the drop; empty: refused
    };
    const std::vector<Row> rows = {
        {"a folder", 0, {pa / "sub"}, PickedFolderPath(pa / "sub")},
        {"a file", 0, {pa / "a1.txt"}, a.FolderPath()},
        {"several files of one folder", 0, {pa / "a1.txt", pa / "a2.txt"}, a.FolderPath()},
        {"a file and a folder of one folder", 0, {pa / "a1.txt", pa / "sub"}, a.FolderPath()},
        {"on the file list", IDC_FILE_LIST, {pa / "sub"}, PickedFolderPath(pa / "sub")},
        {"on an edit box", IDC_DELETE_TEXT, {pa / "a1.txt"}, a.FolderPath()},
        {"on a radio button", IDC_MODE_SEQUENCE, {pa / "sub" / "s.txt"}, PickedFolderPath(pa / "sub")},
        {"files of two folders", 0, {pa / "a1.txt", b.path() / "b1.txt"}, u""},
        {"a folder and what it holds", 0, {pa / "sub", pa / "sub" / "s.txt"}, u""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        ChooseFolder(b);
        if (row.chosen.empty()) {
            wxTEST_DIALOG(EXPECT_FALSE(DropOn(row.on, row.items)),
                          ExpectMessageBox(ui::kDropFromSeveralFolders, L"提示"));
            EXPECT_EQ(m_dialog->folderPath(), b.FolderPath());
            EXPECT_EQ(ListRows(), std::vector<std::string>{"b1.txt"});
        } else {
            EXPECT_TRUE(DropOn(row.on, row.items));
            EXPECT_EQ(m_dialog->folderPath(), row.chosen);
            EXPECT_EQ(Text(IDC_FOLDER_PATH), Utf8(ui::ToWx(row.chosen)));
        }
    }
    // The list and its count, as after a pick; nothing typed into the box dropped on.
    DropOn(IDC_DELETE_TEXT, {pa / "a2.txt"});
    EXPECT_EQ(ListRows(), (std::vector<std::string>{"a1.txt", "a2.txt"}));
    EXPECT_EQ(Text(IDC_FILE_LIST_LABEL), "文件列表：[ 2 个文件 ]");
    EXPECT_EQ(Text(IDC_DELETE_TEXT), "");
    EXPECT_EQ(m_picks, static_cast<int>(rows.size()));
}

TEST_F(Drop, IsACopyNeverAMove) {
    // A move would tell the program the items came from to delete them.
    for (wxWindow* window : {static_cast<wxWindow*>(m_dialog), Control(IDC_FILE_LIST), Control(IDC_FOLDER_PATH)}) {
        wxFileDropTarget* target = Target(window);
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->OnEnter(1, 1, wxDragMove), wxDragCopy);
        EXPECT_EQ(target->OnDragOver(1, 1, wxDragMove), wxDragCopy);
    }
}

// A window that lets the test act in the middle of a pass.
class WindowWithHook : public CQuillmarkDlg {
public:
    using CQuillmarkDlg::CQuillmarkDlg;
    std::function<void()> duringPass;
    void ReportProgress(std::int32_t fileNumber, std::int32_t fileCount) override {
        if (duringPass) duringPass();
        CQuillmarkDlg::ReportProgress(fileNumber, fileCount);
    }
};

class DropDuringAPass : public Drop {
protected:
    CQuillmarkDlg* MakeWindow(ui::DialogServices services) override { return new WindowWithHook(std::move(services)); }
};

TEST_F(DropDuringAPass, IsIgnoredLikeOtherInput) {
    TempFolder folder, other;
    for (const char16_t* name : {u"a1", u"a2"}) folder.AddFile(name);
    folder.AddFile(u"b2", "taken");
    other.AddFile(u"o.txt");
    ChooseFolder(folder);
    ChooseMode(IDC_MODE_REPLACE);
    Type(IDC_REPLACE_FIND, L"a");
    Type(IDC_REPLACE_WITH, L"b");
    auto refused = [&] {
        wxFileDropTarget* target = Target(m_dialog);
        EXPECT_EQ(target->OnDragOver(1, 1, wxDragCopy), wxDragNone);
        EXPECT_FALSE(DropOn(0, {other.path() / "o.txt"}));
        EXPECT_EQ(m_dialog->folderPath(), folder.FolderPath());
    };
    int drops = 0;
    static_cast<WindowWithHook*>(m_dialog)->duringPass = [&] {
        ++drops;
        refused();
    };
    // The box of the failed rename (a2 to b2, which is taken) shows in the middle of the pass.
    wxTEST_DIALOG(Click(IDOK), ExpectMessageBox(L"拒绝访问 " + ui::ToWx(folder.FullPath(u"a2")) + L"。", L"错误提示", refused));
    EXPECT_GE(drops, 1);
    EXPECT_EQ(m_dialog->folderPath(), folder.FolderPath());
    EXPECT_EQ(ListRows(), (std::vector<std::string>{"a2", "b1", "b2"}));
}

}  // namespace
}  // namespace quillmark::testing
