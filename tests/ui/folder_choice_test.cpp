#include <wx/dirdlg.h>
#include <wx/uilocale.h>

#include <algorithm>
#include <cctype>

#include "tests/ui/ui_test_support.h"
#include "ui/folder_picker.h"

#if !defined(_WIN32)
#include <gtk/gtk.h>

#include "ui/folder_picker_gtk.h"
#endif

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

TEST_F(FolderChoice, AFolderThatCannotBeReadIsSaidSoNotListedAsEmpty) {
    TempFolder folder;
    folder.AddFile(u"a.txt");
    ChooseFolder(folder);
    const std::u16string chosen = m_dialog->folderPath();
    // Gone between the pick and the listing, or never readable: the same box as
    // for a folder given on the command line, and the choice stays as it was.
    const std::u16string gone = EngineName(folder.path() / "gone");
    wxTEST_DIALOG(ChooseFolder(gone), ExpectMessageBox(ui::CannotOpenFolderText(gone), L"提示"));
    EXPECT_EQ(m_dialog->folderPath(), chosen);
    EXPECT_EQ(Text(IDC_FILE_LIST_LABEL), "文件列表：[ 1 个文件 ]");
}

TEST_F(FolderChoice, ShowsThePathWithOneSeparatorAppended) {
#if defined(_WIN32)
    const std::u16string separator = u"\\", root = u"C:\\";
#else
    const std::u16string separator = u"/", root = u"/";
#endif
    TempFolder folder;
    ChooseFolder(folder);
    EXPECT_EQ(m_dialog->folderPath(), EngineName(folder.path()) + separator);
    EXPECT_EQ(Text(IDC_FOLDER_PATH), Utf8(ui::ToWx(m_dialog->folderPath())));

    // A root keeps its own separator and gets a second one.
    ChooseFolder(root);
    EXPECT_EQ(m_dialog->folderPath(), root + separator);
    EXPECT_EQ(Text(IDC_FOLDER_PATH), Utf8(ui::ToWx(root + separator)));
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

TEST_F(FolderChoice, ANameThatIsNotValidTextIsShownAndKept) {
    TempFolder folder;
#if defined(_WIN32)
    // A lone surrogate, which NTFS stores as it is.
    const std::u16string odd = u"caf\xD800.txt";
    folder.AddFile(odd);
    if (!folder.Has(odd)) GTEST_SKIP() << "this file system cannot hold a name that is not valid UTF-16";
#else
    // A byte that is not UTF-8, kept as the lone unit U+DC00 + byte.
    std::ofstream(folder.path() / "caf\xE9.txt") << "x";
    const std::u16string odd = u"caf\xDCE9.txt";
#endif
    folder.AddFile(u"报告.txt");
    ChooseFolder(folder);
    EXPECT_EQ(ListRows(), (std::vector<std::string>{"caf\xEF\xBF\xBD.txt", "报告.txt"}));
    EXPECT_EQ(m_dialog->fileNames().size(), 2);
    bool kept = false;
    m_dialog->fileNames().ForEach([&](std::string_view name) { kept = kept || platform::DecodeName(name) == odd; });
    EXPECT_TRUE(kept);
}

#if !defined(_WIN32)
// The toolkit's own picker (Windows shows the system's folder dialog, which the
// toolkit's test hooks cannot see).
class ExpectPicker : public wxExpectModalBase<wxDirDialog> {
protected:
    int OnInvoked(wxDirDialog* picker) const override {
        // No title of the program's own: the system's words for choosing a folder,
        // in the session's language where the system has them.
        // The title as the window system shows it.
        const gchar* shown = gtk_window_get_title(GTK_WINDOW(picker->m_widget));
        const std::string title = shown != nullptr ? shown : "";
        EXPECT_EQ(Utf8(picker->GetMessage()), title);
        EXPECT_EQ(title, Utf8(ui::FolderPickerTitle()));
        EXPECT_FALSE(title.empty());
        if (wxUILocale::GetCurrent().GetName().StartsWith("zh")) {
            // A Chinese session gets a Chinese title, not the English prompt.
            EXPECT_EQ(std::count_if(title.begin(), title.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }), 0)
                << title;
            EXPECT_NE(title.find("选择"), std::string::npos) << title;
        }
        EXPECT_TRUE(picker->GetPath().empty()) << "no starting folder";
        return wxID_CANCEL;
    }
};

TEST(FolderPicker, HasTheSystemsTitleAndACancelGivesNothing) {
    wxTEST_DIALOG(EXPECT_TRUE(ui::DefaultDialogServices().pickFolder(nullptr).empty()), ExpectPicker());
}
#endif

}  // namespace
}  // namespace quillmark::testing
