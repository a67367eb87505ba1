#include "tests/ui/ui_test_support.h"

namespace quillmark::testing {
namespace {

using FolderChoice = MainWindowTest;

TEST_F(FolderChoice, ACancelledPickerChangesNothing) {
    ChooseFolder(u"");
    EXPECT_EQ(m_picks, 1);
    EXPECT_TRUE(m_dialog->folderPath().empty());
    EXPECT_EQ(Text(IDC_FOLDER_PATH), "");
    EXPECT_EQ(Text(IDC_FILE_LIST_LABEL), "文件列表：");

    TempFolder folder;
    folder.AddFile(u"a.txt");
    ChooseFolder(folder);
    const std::u16string chosen = m_dialog->folderPath();
    ChooseFolder(u"");
    EXPECT_EQ(m_dialog->folderPath(), chosen);
    EXPECT_EQ(ListRows(), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(Text(IDC_FILE_LIST_LABEL), "文件列表：[ 1 个文件 ]");
}

TEST_F(FolderChoice, ShowsThePathWithOneSeparatorAppended) {
    TempFolder folder;
    ChooseFolder(folder);
    const std::string path = folder.path().string();
    EXPECT_EQ(Text(IDC_FOLDER_PATH), path + "/");
    EXPECT_EQ(m_dialog->folderPath(), EngineName(folder.path()) + u"/");

    ChooseFolder(u"/");
    EXPECT_EQ(Text(IDC_FOLDER_PATH), "//");
    EXPECT_EQ(m_dialog->folderPath(), u"//");
}

TEST_F(FolderChoice, ListsTheFilesSortedWithTheirCount) {
    TempFolder folder;
    for (const char16_t* name : {u"b.txt", u"a.txt", u"c.txt"}) folder.AddFile(name);
    folder.AddFolder(u"sub");
    ChooseFolder(folder);
    EXPECT_EQ(ListRows(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    EXPECT_EQ(Text(IDC_FILE_LIST_LABEL), "文件列表：[ 3 个文件 ]");

    // Choosing again lists the folder as it stands now.
    std::filesystem::remove(folder.path() / "b.txt");
    folder.AddFile(u"d.txt");
    ChooseFolder(folder);
    EXPECT_EQ(ListRows(), (std::vector<std::string>{"a.txt", "c.txt", "d.txt"}));
    EXPECT_EQ(Text(IDC_FILE_LIST_LABEL), "文件列表：[ 3 个文件 ]");
}

TEST_F(FolderChoice, EmptyFoldersAndFoldersOfFoldersCountZero) {
    TempFolder empty, onlyFolders;
    onlyFolders.AddFolder(u"x");
    for (const TempFolder* folder : {&empty, &onlyFolders}) {
        ChooseFolder(*folder);
        EXPECT_TRUE(ListRows().empty());
        EXPECT_EQ(Text(IDC_FILE_LIST_LABEL), "文件列表：[ 0 个文件 ]");
    }
}

TEST_F(FolderChoice, ANameThatIsNotUtf8IsShownAndKept) {
    TempFolder folder;
    std::ofstream(folder.path() / "caf\xE9.txt") << "x";
    folder.AddFile(u"报告.txt");
    ChooseFolder(folder);
    EXPECT_EQ(ListRows(), (std::vector<std::string>{"caf\xEF\xBF\xBD.txt", "报告.txt"}));
    EXPECT_EQ(m_dialog->fileNames().size(), 2u);
    bool kept = false;
    for (const auto& name : m_dialog->fileNames()) kept = kept || name == u"caf\xDCE9.txt";
    EXPECT_TRUE(kept);
}

}  // namespace
}  // namespace quillmark::testing
