/*
 * Checks which entries of a real folder the listing gives, and the order in which PassNames sorts
 * names. Nearly all tests fill a TempFolder, list it through ListFolderFiles and compare the count
 * and the names, going through Sorted where several names are expected, so that they don't depend
 * on the order of the listing. The link and byte-name tests build only off Windows, the attribute
 * and path-length tests only on it. The last test touches no folder: it sorts the same random
 * names by two routes and expects one result.
 */
#include "pass/listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tests/support/listed_names.h"
#include "tests/support/temp_folder.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace quillmark {
namespace {

using testing::TempFolder;
using FileNameList = std::vector<std::u16string>;

// The listing as the window's list and a pass take it, with its count.
std::int32_t ListFolderFiles(const std::u16string& folderPath, FileNameList& list) {
    // The assignment replaces the whole list, so an entry the caller left in it never survives a
    // call, even when nothing is found.
    list = testing::ListedNames(folderPath);
    return static_cast<std::int32_t>(list.size());
}

// Takes a copy, so the caller's list keeps its order. Names compare by UTF-16 unit: "." (2E) comes
// before "R" (52), "a" (61) and the Chinese name, which is the order the expected lists are
// written in.
std::vector<std::u16string> Sorted(FileNameList list) {
    std::sort(list.begin(), list.end());
    return list;
}

TEST(ListFolder, KeepsEveryPlainFileAndSkipsFolders) {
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

TEST(ListFolder, EmptyFoldersOnlySubfoldersAndMissingFoldersGiveNothing) {
    TempFolder empty;
    FileNameList list{u"stale"};
    EXPECT_EQ(ListFolderFiles(empty.FolderPath(), list), 0);
    EXPECT_TRUE(list.empty());

    TempFolder onlyFolders;
    onlyFolders.AddFolder(u"x");
    onlyFolders.AddFolder(u"y");
    EXPECT_EQ(ListFolderFiles(onlyFolders.FolderPath(), list), 0);

    // The path is copied out before the block ends, because it is needed after the TempFolder it
    // names has been destroyed.
    std::u16string removed;
    {
        TempFolder gone;
        gone.AddFile(u"a");
        removed = gone.FolderPath();
    }
    // The listing before this one left the list empty, so it needs an entry again for the empty
    // check below to show anything.
    list = {u"stale"};
    EXPECT_EQ(ListFolderFiles(removed, list), 0);
    EXPECT_TRUE(list.empty());
}

#if !defined(_WIN32)
TEST(ListFolder, LinksToFoldersAreFoldersOtherLinksAreFiles) {
    TempFolder folder;
    folder.AddFile(u"target.txt");
    folder.AddFolder(u"sub");
    // A relative link target is resolved from the folder that holds the link, so "sub" means the
    // subfolder made above, whatever the working directory is.
    std::filesystem::create_symlink("sub", folder.path() / "link-to-folder");
    std::filesystem::create_symlink("target.txt", folder.path() / "link-to-file");
    std::filesystem::create_symlink("nowhere", folder.path() / "dangling");

    FileNameList list;
    EXPECT_EQ(ListFolderFiles(folder.FolderPath(), list), 3);
    EXPECT_EQ(Sorted(list), (std::vector<std::u16string>{u"dangling", u"link-to-file", u"target.txt"}));
}

TEST(ListFolder, KeepsNamesThatAreNotUtf8) {
    TempFolder folder;
    const std::string bytes = "caf\xE9.txt";  // Latin-1, not UTF-8
    std::ofstream(folder.path() / bytes) << "x";

    FileNameList list;
    // An ASSERT, since the lines below read list[0], which must exist.
    ASSERT_EQ(ListFolderFiles(folder.FolderPath(), list), 1);
    // A byte that is no UTF-8 becomes the lone surrogate 0xDC00 plus the byte: 0xDC00 + 0xE9 =
    // 0xDCE9. EncodeName has to turn it back into that byte, or the file could not be found again
    // by its name.
    EXPECT_EQ(list[0], u"caf\xDCE9.txt");
    EXPECT_EQ(platform::EncodeName(list[0]), bytes);
}
#endif

#if defined(_WIN32)
// Copies unit for unit, which keeps surrogate pairs whole because wchar_t has 16 bits on Windows.
std::wstring Wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

TEST(ListFolder, KeepsHiddenAndSystemFiles) {
    TempFolder folder;
    folder.AddFile(u"hidden.txt");
    folder.AddFile(u"system.sys");
    ASSERT_TRUE(SetFileAttributesW(Wide(folder.FullPath(u"hidden.txt")).c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(SetFileAttributesW(Wide(folder.FullPath(u"system.sys")).c_str(),
                                   FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    FileNameList list;
    EXPECT_EQ(ListFolderFiles(folder.FolderPath(), list), 2);
    EXPECT_EQ(Sorted(list), (std::vector<std::u16string>{u"hidden.txt", u"system.sys"}));
}

// A folder whose folder path is exactly `length` units long, holding one file.
// Windows makes folders of such paths only in the \\?\ form, which lifts the
// path limit; the listing itself is given the ordinary form.
class FolderOfPathLength {
public:
    // A failure is not thrown but left in made(), which a test must check before it uses the path.
    FolderOfPathLength(const TempFolder& base, std::size_t length) {
        const std::u16string basePath = base.FolderPath();
        // The least that can be added is one "d" and the closing backslash, hence the 2.
        if (basePath.size() + 2 > length) return;  // a temp folder too deep for the length asked
        // With a base path of 40 units and a length of 256, this adds 256 - 40 - 1 = 215 letters
        // and one backslash: 256 in all.
        m_folderPath = basePath + std::u16string(length - basePath.size() - 1, u'd') + u"\\";
        const std::wstring longForm = L"\\\\?\\" + Wide(m_folderPath);
        m_folder = longForm.substr(0, longForm.size() - 1);
        m_file = longForm + L"file.txt";
        m_made = CreateDirectoryW(m_folder.c_str(), nullptr) != 0;
        HANDLE file = CreateFileW(m_file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        m_made = m_made && file != INVALID_HANDLE_VALUE;
        // The file is opened with no sharing, so the handle must be closed here or the destructor
        // could not delete the file.
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
    // The file goes first, as RemoveDirectoryW removes only an empty folder. The TempFolder given
    // as base must outlive this object.
    ~FolderOfPathLength() {
        DeleteFileW(m_file.c_str());
        RemoveDirectoryW(m_folder.c_str());
    }
    bool made() const { return m_made; }
    const std::u16string& folderPath() const { return m_folderPath; }

private:
    std::u16string m_folderPath;
    std::wstring m_folder;
    std::wstring m_file;
    bool m_made = false;
};

TEST(ListFolder, APatternOfMoreThan259UnitsSearchesNothing) {
    TempFolder base;
    // Folder path + "*.*" makes the pattern: 256 units give 259, 257 give 260.
    FolderOfPathLength fits(base, 256);
    FolderOfPathLength tooLong(base, 257);
    ASSERT_TRUE(fits.made());
    ASSERT_TRUE(tooLong.made());
    ASSERT_EQ(fits.folderPath().size(), 256u);

    FileNameList list{u"stale"};
    EXPECT_EQ(ListFolderFiles(fits.folderPath(), list), 1);
    EXPECT_EQ(list, FileNameList{u"file.txt"});
    // The list still holds "file.txt" from the shorter path, so the empty check shows that it was
    // cleared.
    EXPECT_EQ(ListFolderFiles(tooLong.folderPath(), list), 0);
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(platform::SearchDirectory(tooLong.folderPath(), [](std::string_view, bool, std::uint64_t) {}));
    // Read straight after the search, before another system call can overwrite the thread's last
    // error.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_ARGUMENTS));
}
#endif

TEST(ListFolder, SortsRandomNamesAsTheListingOrderComparesThemWhole) {
    // The sort compares two names from the character in which they part; the
    // pieces make names that share fronts and part inside a character, among
    // letters of either case and bytes that are no UTF-8.
    std::mt19937 random(11);
    // Some pieces are parts of others: "\xC3" followed by "\xA9" gives the same bytes as the
    // single piece "\xC3\xA9", so equal names can arise in different ways.
    const std::vector<std::string> pieces = {"IMG_", "a", "A", "1", "\xC3\xA9", "\xC3\x89", "\xC3", "\xA9", "\xFF",
                                             "\xE4\xB8\xAD", "\xE4\xB8", "\xF0\x9F\x98\x80", "\xCF\x83", "."};
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1), length(1, 6);
    for (int round = 0; round < 50; ++round) {
        std::vector<std::string> names;
        PassNames listed;
        for (int n = 0; n < 400; ++n) {
            std::string name;
            for (std::size_t k = length(random); k > 0; --k) name += pieces[piece(random)];
            names.push_back(name);
            listed.Add(name);
        }
        // std::sort leaves ties in any order, so the comparison below relies on
        // CompareInListingOrder giving zero for identical names only.
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            return platform::CompareInListingOrder(a, b) < 0;
        });
        listed.SortInListingOrder();
        std::vector<std::string> sorted;
        listed.ForEach([&sorted](std::string_view name) { sorted.emplace_back(name); });
        ASSERT_EQ(sorted, names) << "round " << round;
    }
}

}  // namespace
}  // namespace quillmark
