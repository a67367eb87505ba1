/*
 * Tests the path helpers on two sides: HoldingFolder on fixed strings, then FullPathFrom and
 * CanListFolder against a real temporary folder. The expected values differ by platform, so the
 * tables and the separator are chosen at compile time.
 */
#include "platform/user_paths.h"

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace quillmark::testing {
namespace {

TEST(UserPaths, TheHoldingFolderOfAFullPath) {
    struct Row {
        const char* label;
        std::u16string path, folder;
    };
#if defined(_WIN32)
    // A drive's root has no holding folder and gives an empty string, yet a file directly in it
    // keeps the separator: C:\\a.jpg gives C:\\, not C:.
    const std::vector<Row> rows = {
        {"a file", u"C:\\照片\\a.jpg", u"C:\\照片"},
        {"a folder with a separator at its end", u"C:\\照片\\sub\\", u"C:\\照片"},
        {"forward separators", u"C:/照片/a.jpg", u"C:/照片"},
        {"a file of a drive's root", u"C:\\a.jpg", u"C:\\"},
        {"a drive's root", u"C:\\", u""},
        {"a file of a share", u"\\\\server\\share\\a.jpg", u"\\\\server\\share"},
    };
#else
    // Here the root is its own holding folder, unlike a drive's root on Windows. Separators at the
    // end are dropped before the last name is, so sub// loses both and then sub itself.
    const std::vector<Row> rows = {
        {"a file", u"/home/照片/a.jpg", u"/home/照片"},
        {"a folder with separators at its end", u"/home/照片/sub//", u"/home/照片"},
        {"a file of the root", u"/a.jpg", u"/"},
        {"the root", u"/", u"/"},
        {"no folder part", u"a.jpg", u""},
    };
#endif
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(platform::HoldingFolder(row.path), row.folder);
    }
}

TEST(UserPaths, FullPathsAndWhetherAFolderCanBeListed) {
    TempFolder folder;
    folder.AddFile(u"a.txt");
    folder.AddFolder(u"sub");
    const std::u16string full = EngineName(folder.path());
#if defined(_WIN32)
    const std::u16string separator = u"\\";
#else
    const std::u16string separator = u"/";
#endif
    EXPECT_EQ(platform::FullPathFrom(full + separator + u"." + separator + u"sub" + separator + separator), full + separator + u"sub");
    EXPECT_EQ(platform::FullPathFrom(full + separator + u"sub" + separator + u".."), full);
    // An empty path stays empty and does not turn into the current folder.
    EXPECT_EQ(platform::FullPathFrom(u""), u"");
    EXPECT_TRUE(platform::CanListFolder(full));
    EXPECT_TRUE(platform::CanListFolder(full + separator + u"sub"));
    // A file that exists and a name that does not both answer false.
    EXPECT_FALSE(platform::CanListFolder(full + separator + u"a.txt"));
    EXPECT_FALSE(platform::CanListFolder(full + separator + u"missing"));
#if !defined(_WIN32)
    // ".." after a link goes on from where the link leads, as the kernel goes.
    std::filesystem::create_directory_symlink(folder.path() / "sub", folder.path() / "link");
    EXPECT_EQ(platform::FullPathFrom(full + u"/link/.."), full);
    std::filesystem::create_directories(folder.path() / "sub" / "deeper");
    std::filesystem::create_directory_symlink(folder.path() / "sub" / "deeper", folder.path() / "deep-link");
    // This link tells the two readings of \"..\" apart: it leads to sub/deeper, whose parent is
    // sub, while striking out deep-link/.. as text would give the top folder.
    EXPECT_EQ(platform::FullPathFrom(full + u"/deep-link/.."), full + u"/sub");
#endif
}

}  // namespace
}  // namespace quillmark::testing
