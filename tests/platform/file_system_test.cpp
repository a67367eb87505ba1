#include "platform/file_system.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "tests/support/temp_folder.h"

namespace quillmark::platform {
namespace {

using quillmark::testing::TempFolder;

const char* MethodName(FileRenamer::Method method) {
    switch (method) {
        case FileRenamer::Method::noReplaceFlag: return "noReplaceFlag";
        case FileRenamer::Method::linkThenUnlink: return "linkThenUnlink";
        case FileRenamer::Method::checkThenRename: return "checkThenRename";
    }
    return "?";
}

class EveryMethod : public ::testing::TestWithParam<FileRenamer::Method> {};

TEST_P(EveryMethod, RenamesButNeverReplaces) {
    TempFolder folder;
    folder.AddFile(u"a.txt", "a");
    folder.AddFile(u"b.txt", "b");
    folder.AddFolder(u"dir");
    FileRenamer renamer;
    renamer.ForceMethodForTesting(GetParam());

    EXPECT_TRUE(renamer.Rename(folder.FullPath(u"a.txt"), folder.FullPath(u"c.txt")).ok());
    EXPECT_EQ(folder.Read(u"c.txt"), "a");
    EXPECT_FALSE(folder.Has(u"a.txt"));

    RenameResult onFile = renamer.Rename(folder.FullPath(u"c.txt"), folder.FullPath(u"b.txt"));
    EXPECT_EQ(onFile.cause, FileErrorCause::accessDenied);
    RenameResult onFolder = renamer.Rename(folder.FullPath(u"c.txt"), folder.FullPath(u"dir"));
    EXPECT_EQ(onFolder.cause, FileErrorCause::accessDenied);
    EXPECT_EQ(folder.Read(u"b.txt"), "b");
    EXPECT_EQ(folder.Read(u"c.txt"), "a");

    // A file renamed to its own exact name is a success that changes nothing.
    EXPECT_TRUE(renamer.Rename(folder.FullPath(u"c.txt"), folder.FullPath(u"c.txt")).ok());
    EXPECT_EQ(folder.Read(u"c.txt"), "a");

    EXPECT_EQ(renamer.Rename(folder.FullPath(u"missing"), folder.FullPath(u"x")).cause, FileErrorCause::fileNotFound);
    EXPECT_EQ(renamer.Rename(folder.FullPath(u"c.txt"), folder.FullPath(u"no/x")).cause, FileErrorCause::badPath);
    EXPECT_EQ(renamer.Rename(folder.FullPath(u"c.txt"), folder.FullPath(std::u16string(300, u'n'))).cause,
              FileErrorCause::badPath);
    EXPECT_EQ(renamer.method(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Methods, EveryMethod,
                         ::testing::Values(FileRenamer::Method::noReplaceFlag, FileRenamer::Method::linkThenUnlink,
                                           FileRenamer::Method::checkThenRename),
                         [](const auto& info) { return std::string(MethodName(info.param)); });

#if !defined(_WIN32)
TEST(FileRenamer, HardLinksOfOneAnotherAreNotTheSameName) {
    TempFolder folder;
    folder.AddFile(u"a.txt", "a");
    std::filesystem::create_hard_link(folder.path() / "a.txt", folder.path() / "b.txt");
    std::filesystem::create_hard_link(folder.path() / "a.txt", folder.path() / "A.txt");
    FileRenamer renamer;
    EXPECT_EQ(renamer.Rename(folder.FullPath(u"a.txt"), folder.FullPath(u"b.txt")).cause, FileErrorCause::accessDenied);
    // Differing only in case, but a real second entry on a case-sensitive file system.
    EXPECT_EQ(renamer.Rename(folder.FullPath(u"a.txt"), folder.FullPath(u"A.txt")).cause, FileErrorCause::accessDenied);
    EXPECT_EQ(folder.Entries(), (std::vector<std::u16string>{u"A.txt", u"a.txt", u"b.txt"}));
}

TEST(FileRenamer, RenamesANameThatIsNotUtf8) {
    TempFolder folder;
    std::ofstream(folder.path() / "caf\xE9-old.txt") << "latin";
    FileRenamer renamer;
    ASSERT_TRUE(renamer.Rename(folder.FullPath(u"caf\xDCE9-old.txt"), folder.FullPath(u"caf\xDCE9.txt")).ok());
    std::ifstream in(folder.path() / "caf\xE9.txt");
    EXPECT_TRUE(in.good());
}

TEST(FileRenamer, AReadOnlyFolderDeniesAccess) {
    if (geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    TempFolder folder;
    folder.AddFile(u"a.txt");
    std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    FileRenamer renamer;
    EXPECT_EQ(renamer.Rename(folder.FullPath(u"a.txt"), folder.FullPath(u"b.txt")).cause, FileErrorCause::accessDenied);
}
#endif

TEST(IsDirectory, TellsFoldersFromFiles) {
    TempFolder folder;
    folder.AddFile(u"f");
    folder.AddFolder(u"d");
    EXPECT_TRUE(IsDirectory(folder.FullPath(u"d")));
    EXPECT_FALSE(IsDirectory(folder.FullPath(u"f")));
    EXPECT_FALSE(IsDirectory(folder.FullPath(u"none")));
}

}  // namespace
}  // namespace quillmark::platform
