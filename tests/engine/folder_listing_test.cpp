/*
 * Lists real temporary folders and checks which entries count as files. ListFolderFiles fills the
 * caller's list and returns the number of names; the tests start it with a stale name to show that
 * old content goes, even when there is nothing to list. The order of the names is left open, so
 * they are sorted before comparing. FolderPathFrom is checked as plain text, without a folder.
 * Links and names that are not UTF-8 are tested outside Windows only.
 */
#include "engine/folder_listing.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/temp_folder.h"

namespace quillmark {
namespace {

using testing::TempFolder;

// Works on a copy, so the caller's list keeps its order. Names sort by their UTF-16 units: "."
// before capitals, capitals before small letters, Chinese last.
std::vector<std::u16string> Sorted(FileNameList list) {
    std::sort(list.begin(), list.end());
    return list;
}

TEST(FolderPathFrom, AppendsOneSeparatorWhateverThePathEndsWith) {
#if defined(_WIN32)
    EXPECT_EQ(FolderPathFrom(u"C:\\Data"), u"C:\\Data\\");
    // The separator is added without a look at the end of the path, so a root that already has one
    // ends in two.
    EXPECT_EQ(FolderPathFrom(u"C:\\"), u"C:\\\\");
#else
    EXPECT_EQ(FolderPathFrom(u"/data/photos"), u"/data/photos/");
    EXPECT_EQ(FolderPathFrom(u"/"), u"//");
#endif
}

TEST(ListFolderFiles, KeepsEveryPlainFileAndSkipsFolders) {
    TempFolder folder;
    folder.AddFile(u"a.txt");
    folder.AddFile(u".hidden");
    folder.AddFile(u"README");
    folder.AddFile(u"报告.docx");
    folder.AddFolder(u"sub");
    folder.AddFolder(u"dir.with.dots");

    FileNameList list{u"stale"};
    EXPECT_EQ(ListFolderFiles(folder.FolderPath(), list), 4);
    EXPECT_EQ(Sorted(list), (std::vector<std::u16string>{u".hidden", u"README", u"a.txt", u"报告.docx"}));

    // A second listing replaces the first rather than adding to it.
    EXPECT_EQ(ListFolderFiles(folder.FolderPath(), list), 4);
    EXPECT_EQ(list.size(), 4u);
}

TEST(ListFolderFiles, EmptyFoldersOnlySubfoldersAndMissingFoldersGiveNothing) {
    TempFolder empty;
    FileNameList list{u"stale"};
    EXPECT_EQ(ListFolderFiles(empty.FolderPath(), list), 0);
    EXPECT_TRUE(list.empty());

    TempFolder onlyFolders;
    onlyFolders.AddFolder(u"x");
    onlyFolders.AddFolder(u"y");
    EXPECT_EQ(ListFolderFiles(onlyFolders.FolderPath(), list), 0);

    // Kept outside the block because the folder is gone once the block ends, and only its path is
    // still needed.
    std::u16string removed;
    {
        TempFolder gone;
        gone.AddFile(u"a");
        removed = gone.FolderPath();
    }
    // Filled again, so that the check below shows a missing folder clearing the list as well.
    list = {u"stale"};
    EXPECT_EQ(ListFolderFiles(removed, list), 0);
    EXPECT_TRUE(list.empty());
}

#if !defined(_WIN32)
TEST(ListFolderFiles, LinksToFoldersAreFoldersOtherLinksAreFiles) {
    TempFolder folder;
    folder.AddFile(u"target.txt");
    folder.AddFolder(u"sub");
    // The targets are relative, and a relative target is resolved from the folder that holds the
    // link.
    std::filesystem::create_symlink("sub", folder.path() / "link-to-folder");
    std::filesystem::create_symlink("target.txt", folder.path() / "link-to-file");
    std::filesystem::create_symlink("nowhere", folder.path() / "dangling");

    FileNameList list;
    EXPECT_EQ(ListFolderFiles(folder.FolderPath(), list), 3);
    // A link whose target does not exist cannot lead to a folder, so it counts as a file and is
    // listed.
    EXPECT_EQ(Sorted(list), (std::vector<std::u16string>{u"dangling", u"link-to-file", u"target.txt"}));
}

TEST(ListFolderFiles, KeepsNamesThatAreNotUtf8) {
    TempFolder folder;
    const std::string bytes = "caf\xE9.txt";  // Latin-1, not UTF-8
    std::ofstream(folder.path() / bytes) << "x";

    FileNameList list;
    ASSERT_EQ(ListFolderFiles(folder.FolderPath(), list), 1);
    // The byte E9 that cannot be decoded is kept as the lone low surrogate 0xDC00 + 0xE9 = 0xDCE9.
    // Valid UTF-8 never yields one, so EncodeName can turn it back into the same byte and the file
    // can still be reached.
    EXPECT_EQ(list[0], u"caf\xDCE9.txt");
    EXPECT_EQ(platform::EncodeName(list[0]), bytes);
}
#endif

}  // namespace
}  // namespace quillmark
