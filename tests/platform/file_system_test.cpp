/*
 * Runs the platform layer against real files in temporary folders and checks what comes back:
 * causes of failed renames, folder contents afterwards, limits on name length, letter-case folding
 * and the forms of paths and addresses. The rename tests follow one pattern: fill a folder, call
 * the renamer, compare the cause, then look at the folder again to see that a refused rename moved
 * nothing. Steps within such a test build on each other, since a file moved by one call is the
 * source of the next. Some tests exist on Windows alone and some elsewhere alone. Where Wine
 * departs from Windows, a test checks what Wine does and then skips the rest.
 */
#include "platform/file_system.h"
#include "platform/shell.h"
#include "platform/web_address.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>

#include "platform/shell.h"
#include "platform/system_errors_win32.h"
#else
#include <unistd.h>
#endif

#include "tests/support/temp_folder.h"

namespace quillmark::platform {
namespace {

using quillmark::testing::TempFolder;

// Gives each method the name that its instance of the test carries. GoogleTest takes only letters,
// digits and underscores there, so the "?" would be refused: a method added to the list of
// instances needs a case here too.
const char* MethodName(FileRenamer::Method method) {
    switch (method) {
        case FileRenamer::Method::noReplaceFlag: return "noReplaceFlag";
        case FileRenamer::Method::reserveThenReplace: return "reserveThenReplace";
    }
    return "?";
}

// Holds no state of its own; the parameter is the one thing that differs between instances, and
// each instance works in a folder of its own.
class EveryMethod : public ::testing::TestWithParam<FileRenamer::Method> {};

// One file travels through the whole test: a.txt becomes c.txt, and c.txt is then the source of
// nearly every later attempt. A refusal that moved it after all would therefore upset the steps
// that follow.
TEST_P(EveryMethod, RenamesButNeverReplaces) {
    TempFolder folder;
    folder.AddFile(u"a.txt", "a");
    folder.AddFile(u"b.txt", "b");
    folder.AddFolder(u"dir");
    FileRenamer renamer;
    // Without this both instances would run whatever method the renamer picks for itself, and one
    // of the two would go untested.
    renamer.ForceMethodForTesting(GetParam());

    EXPECT_TRUE(renamer.Rename(folder.FullPath(u"a.txt"), folder.FullPath(u"c.txt")).ok());
    EXPECT_EQ(folder.Read(u"c.txt"), "a");
    EXPECT_FALSE(folder.Has(u"a.txt"));

    // A name already held is refused with the same cause whether a file or a folder holds it. The
    // contents read afterwards show that the target was not overwritten and that the source is
    // still there.
    RenameResult onFile = renamer.Rename(folder.FullPath(u"c.txt"), folder.FullPath(u"b.txt"));
    EXPECT_EQ(onFile.cause, FileErrorCause::accessDenied);
    RenameResult onFolder = renamer.Rename(folder.FullPath(u"c.txt"), folder.FullPath(u"dir"));
    EXPECT_EQ(onFolder.cause, FileErrorCause::accessDenied);
    EXPECT_EQ(folder.Read(u"b.txt"), "b");
    EXPECT_EQ(folder.Read(u"c.txt"), "a");

    // A file renamed to its own exact name is a success that changes nothing.
    EXPECT_TRUE(renamer.Rename(folder.FullPath(u"c.txt"), folder.FullPath(u"c.txt")).ok());
    EXPECT_EQ(folder.Read(u"c.txt"), "a");

    // The two kinds of "not there" have different causes: a missing source is fileNotFound, while
    // a target in a folder that does not exist ("no") is badPath.
    EXPECT_EQ(renamer.Rename(folder.FullPath(u"missing"), folder.FullPath(u"x")).cause, FileErrorCause::fileNotFound);
    EXPECT_EQ(renamer.Rename(folder.FullPath(u"c.txt"), folder.FullPath(u"no/x")).cause, FileErrorCause::badPath);
    // 300 units is past the 255 that a name may have. The result is kept and judged further down,
    // because its cause depends on the system.
    const RenameResult tooLong = renamer.Rename(folder.FullPath(u"c.txt"), folder.FullPath(std::u16string(300, u'n')));
    // The renamer must not have changed over to another method on the way, or the results above
    // would belong to a method other than the one named. This comes before the skip so that it
    // holds under Wine too.
    EXPECT_EQ(renamer.method(), GetParam());
#if defined(_WIN32)
    // Wine may give another cause, but the rename must still fail and leave the file alone.
    // GTEST_SKIP returns from the test, so these checks have to come first.
    if (quillmark::testing::RunningUnderWine()) {
        EXPECT_FALSE(tooLong.ok());
        EXPECT_EQ(folder.Read(u"c.txt"), "a");
        GTEST_SKIP() << "Wine reports a new name of more than 255 units as not found; Windows calls it a bad path";
    }
#endif
    EXPECT_EQ(tooLong.cause, FileErrorCause::badPath);
}

// The last argument turns the parameter into the end of the test's name, as in
// "RenamesButNeverReplaces/noReplaceFlag", so a failure tells which method it was.
INSTANTIATE_TEST_SUITE_P(Methods, EveryMethod,
                         ::testing::Values(FileRenamer::Method::noReplaceFlag, FileRenamer::Method::reserveThenReplace),
                         [](const auto& info) { return std::string(MethodName(info.param)); });

#if !defined(_WIN32)
// All three names lead to one and the same file. POSIX rename() does nothing and reports success
// for two links to one file, so a renamer that trusted it, or that compared file identity alone,
// would claim a rename that never took place.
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

// The byte E9 alone is not valid UTF-8. It travels in UTF-16 as the lone unit DCE9, that is DC00 +
// E9, and must turn back into the same byte on disk both when the old name is looked up and when
// the new one is written.
TEST(FileRenamer, RenamesANameThatIsNotUtf8) {
    TempFolder folder;
    std::ofstream(folder.path() / "caf\xE9-old.txt") << "latin";
    FileRenamer renamer;
    ASSERT_TRUE(renamer.Rename(folder.FullPath(u"caf\xDCE9-old.txt"), folder.FullPath(u"caf\xDCE9.txt")).ok());
    std::ifstream in(folder.path() / "caf\xE9.txt");
    EXPECT_TRUE(in.good());
}

TEST(FileSystemRules, ALocalFolderKeepsCaseAndCountsNameBytes) {
    TempFolder folder;
    // The temp folder keeps letter case (tmpfs, a disk file system, or an overlay
    // of one, which the rule does not name).
    EXPECT_NE(FolderLetterCase(folder.FolderPath()), LetterCaseRule::ignored);
    // The two sides of the limit: 255 one-byte letters fit, 256 do not.
    EXPECT_FALSE(NameTooLong(folder.FullPath(std::u16string(255, u'n'))));
    EXPECT_TRUE(NameTooLong(folder.FullPath(std::u16string(256, u'n'))));
    // 86 Chinese characters: 86 UTF-16 units but 258 bytes, too long where bytes count.
    EXPECT_TRUE(NameTooLong(folder.FullPath(std::u16string(86, u'中'))));
    // The folder "missing" does not exist; a short name in it is still not reported as too long.
    EXPECT_FALSE(NameTooLong(folder.FullPath(u"missing/name")));
}

TEST(FileRenamer, AReadOnlyFolderDeniesAccess) {
    if (geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    TempFolder folder;
    folder.AddFile(u"a.txt");
    // Renaming changes the folder's entries, so it is write permission on the folder that counts,
    // not on the file. Read and search permission stay, so that the file can still be found.
    std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    FileRenamer renamer;
    EXPECT_EQ(renamer.Rename(folder.FullPath(u"a.txt"), folder.FullPath(u"b.txt")).cause, FileErrorCause::accessDenied);
}
#endif

#if defined(_WIN32)
using quillmark::testing::RunningUnderWine;
using namespace std::string_literals;

TEST(CauseOfSystemError, SortsWindowsCodesIntoCauses) {
    struct Row {
        DWORD code;
        FileErrorCause cause;
    };
    // Several codes share one cause. Both "exists" codes count as accessDenied, the cause that the
    // rename tests expect for a name already held. Codes with no cause of their own, up to the
    // largest DWORD, come out as genericException.
    const std::vector<Row> rows = {
        {ERROR_SUCCESS, FileErrorCause::none},
        {ERROR_FILE_NOT_FOUND, FileErrorCause::fileNotFound},
        {ERROR_PATH_NOT_FOUND, FileErrorCause::badPath},
        {ERROR_NOT_SAME_DEVICE, FileErrorCause::badPath},
        {ERROR_INVALID_NAME, FileErrorCause::badPath},
        {ERROR_FILENAME_EXCED_RANGE, FileErrorCause::badPath},
        {ERROR_DIRECTORY, FileErrorCause::badPath},
        {ERROR_ACCESS_DENIED, FileErrorCause::accessDenied},
        {ERROR_WRITE_PROTECT, FileErrorCause::accessDenied},
        {ERROR_FILE_EXISTS, FileErrorCause::accessDenied},
        {ERROR_ALREADY_EXISTS, FileErrorCause::accessDenied},
        {ERROR_SHARING_VIOLATION, FileErrorCause::sharingViolation},
        {ERROR_LOCK_VIOLATION, FileErrorCause::lockViolation},
        {ERROR_DISK_FULL, FileErrorCause::diskFull},
        {ERROR_HANDLE_DISK_FULL, FileErrorCause::diskFull},
        {ERROR_TOO_MANY_OPEN_FILES, FileErrorCause::tooManyOpenFiles},
        {ERROR_INVALID_HANDLE, FileErrorCause::invalidFile},
        {ERROR_CURRENT_DIRECTORY, FileErrorCause::removeCurrentDir},
        {ERROR_CANNOT_MAKE, FileErrorCause::directoryFull},
        {ERROR_SEEK, FileErrorCause::badSeek},
        {ERROR_NEGATIVE_SEEK, FileErrorCause::badSeek},
        {ERROR_HANDLE_EOF, FileErrorCause::endOfFile},
        {ERROR_CRC, FileErrorCause::hardIO},
        {ERROR_NOT_READY, FileErrorCause::hardIO},
        {ERROR_GEN_FAILURE, FileErrorCause::hardIO},
        {ERROR_SECTOR_NOT_FOUND, FileErrorCause::hardIO},
        {ERROR_WRITE_FAULT, FileErrorCause::hardIO},
        {ERROR_READ_FAULT, FileErrorCause::hardIO},
        {ERROR_IO_DEVICE, FileErrorCause::hardIO},
        {ERROR_INVALID_PARAMETER, FileErrorCause::genericException},
        {ERROR_NOT_ENOUGH_MEMORY, FileErrorCause::genericException},
        {ERROR_DIR_NOT_EMPTY, FileErrorCause::genericException},
        {0xFFFFFFFFu, FileErrorCause::genericException},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(win32::CauseOfSystemError(row.code), row.cause);
    }
}

// The new name mixes a character outside the basic plane, which takes two UTF-16 units (D83D
// DE00), with accented letters. A detour through a code page lacking any of them would change the
// name.
TEST(FileRenamer, KeepsWideNamesWhole) {
    TempFolder folder;
    folder.AddFile(u"报告.docx", "report");
    FileRenamer renamer;
    ASSERT_TRUE(renamer.Rename(folder.FullPath(u"报告.docx"), folder.FullPath(u"\U0001F600 résumé.docx")).ok());
    EXPECT_EQ(folder.Entries(), std::vector<std::u16string>{u"\U0001F600 résumé.docx"});
    EXPECT_EQ(folder.Read(u"\U0001F600 résumé.docx"), "report");
}

TEST(FileRenamer, ANullUnitNeverShortensAPath) {
    TempFolder folder;
    folder.AddFile(u"a.txt", "a");
    FileRenamer renamer;
    // The s suffix keeps all 10 units: five of "b.txt", the null and four of ".exe". Without it
    // the string would end at the null and the test would try a plain "b.txt".
    const std::u16string withNull = u"b.txt\0.exe"s;
    EXPECT_EQ(renamer.Rename(folder.FullPath(u"a.txt"), folder.FullPath(withNull)).cause, FileErrorCause::badPath);
    // The same for the source: read up to the null it would be a.txt, which exists, and the rename
    // would succeed on a path nobody gave.
    EXPECT_EQ(renamer.Rename(folder.FullPath(u"a.txt\0x"s), folder.FullPath(u"c.txt")).cause,
              FileErrorCause::badPath);
    EXPECT_EQ(folder.Entries(), std::vector<std::u16string>{u"a.txt"});
}

TEST(FileRenamer, AFileInUseIsASharingViolation) {
    TempFolder folder;
    folder.AddFile(u"open.txt", "open");
    // Opened without FILE_SHARE_DELETE, as most programs open a document.
    HANDLE file = CreateFileW(folder.path().wstring().append(L"\\open.txt").c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FileRenamer renamer;
    RenameResult result = renamer.Rename(folder.FullPath(u"open.txt"), folder.FullPath(u"closed.txt"));
    // Closed as soon as the result is held, since a file open without FILE_SHARE_DELETE could not
    // be deleted along with the folder.
    CloseHandle(file);
    EXPECT_EQ(result.cause, FileErrorCause::sharingViolation);
    EXPECT_EQ(result.systemCode, ERROR_SHARING_VIOLATION);
    EXPECT_EQ(folder.Entries(), std::vector<std::u16string>{u"open.txt"});
}

TEST(FileRenamer, CharactersThatWindowsNamesCannotHoldAreABadPath) {
    TempFolder folder;
    folder.AddFile(u"a.txt", "a");
    FileRenamer renamer;
    for (std::u16string name : {u"x<y", u"x>y", u"x|y", u"x\"y", u"x?y", u"x*y"}) {
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        // Every refusal leaves a.txt in place, so it can serve as the source for the next
        // character.
        RenameResult result = renamer.Rename(folder.FullPath(u"a.txt"), folder.FullPath(name));
        EXPECT_EQ(result.cause, FileErrorCause::badPath);
        EXPECT_EQ(result.systemCode, ERROR_INVALID_NAME);
    }
    EXPECT_EQ(folder.Entries(), std::vector<std::u16string>{u"a.txt"});

    // On NTFS "x:y" names the stream y of a file x, never a file of that name.
    RenameResult colon = renamer.Rename(folder.FullPath(u"a.txt"), folder.FullPath(u"x:y"));
    if (RunningUnderWine()) {
        EXPECT_TRUE(colon.ok());
        // The name back, since std::filesystem cannot remove "x:y" when the folder is cleaned up.
        EXPECT_TRUE(renamer.Rename(folder.FullPath(u"x:y"), folder.FullPath(u"a.txt")).ok());
        GTEST_SKIP() << "Wine accepts ':' in file names; Windows refuses the rename";
    }
    EXPECT_FALSE(colon.ok());
    EXPECT_EQ(folder.Entries(), std::vector<std::u16string>{u"a.txt"});
}

TEST(FileRenamer, ChangesTheLetterCaseOfAName) {
    TempFolder folder;
    folder.AddFile(u"a.txt", "a");
    FileRenamer renamer;
    ASSERT_TRUE(renamer.Rename(folder.FullPath(u"a.txt"), folder.FullPath(u"A.txt")).ok());
    const std::vector<std::u16string> entries = folder.Entries();
    // Stops the test here if the count is wrong, because entries[0] is read below.
    ASSERT_EQ(entries.size(), 1u);
    // This finds the file under either spelling where letter case is ignored, so it proves only
    // that the content survived. The new spelling is proved by the entry itself.
    EXPECT_EQ(folder.Read(u"A.txt"), "a");
    if (RunningUnderWine() && entries[0] == u"a.txt") {
        GTEST_SKIP() << "Wine keeps the old letter case on a case-only rename; Windows takes the new one";
    }
    EXPECT_EQ(entries[0], u"A.txt");
}

TEST(FileRenamer, ANewFullPathBeyondTheWindowsPathLimitIsABadPath) {
    TempFolder folder;
    folder.AddFile(u"a.txt", "a");
    // One name of at most 255 units that takes the full path past 259 units.
    const std::u16string longName(260 - folder.FolderPath().size() + 10, u'n');
    // With a folder path shorter than 15 units the name itself would pass 255 units, and the
    // rename could fail for that reason instead of the path's length.
    ASSERT_LE(longName.size(), 255u);
    FileRenamer renamer;
    RenameResult result = renamer.Rename(folder.FullPath(u"a.txt"), folder.FullPath(longName));
    if (RunningUnderWine()) {
        EXPECT_TRUE(result.ok());
        EXPECT_EQ(folder.Entries(), std::vector<std::u16string>{longName});
        GTEST_SKIP() << "Wine has no 260-character path limit; Windows refuses the longer path";
    }
    EXPECT_EQ(result.cause, FileErrorCause::badPath);
    EXPECT_EQ(folder.Entries(), std::vector<std::u16string>{u"a.txt"});
}

TEST(SearchDirectory, ADriveRootIsSearchedThroughItsTwoBackslashes) {
    wchar_t windows[MAX_PATH] = {};
    // More than three units means that something follows the drive root, so that cutting the path
    // after "C:\" leaves a name to look for.
    ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 3u);
    const std::wstring windowsWide(windows);
    const std::u16string windowsDir(windowsWide.begin(), windowsWide.end());
    const std::u16string root = windowsDir.substr(0, 3);  // "C:\"
    const std::u16string windowsName = windowsDir.substr(3);

    bool sawWindows = false;
    bool sawDots = false;
    // The form that FolderPathFrom gives a drive root: one more backslash after the one it already
    // ends with.
    const std::u16string folderPath = root + u"\\";
    ASSERT_EQ(folderPath.size(), 4u);
    EXPECT_TRUE(SearchDirectory(folderPath, [&](std::string_view bytes, bool isDirectory, std::uint64_t) {
        const std::u16string name = DecodeName(bytes);
        if (CompareStringOrdinal(reinterpret_cast<const wchar_t*>(name.c_str()), -1,
                                 reinterpret_cast<const wchar_t*>(windowsName.c_str()), -1, TRUE) == CSTR_EQUAL) {
            // Takes over the flag rather than plain true, so a find reported as a file does not
            // pass.
            sawWindows = isDirectory;
        }
        // A drive root has no "." and ".." entries, while other folders list them; meeting one
        // would mean that some other folder was searched.
        if (name == u"." || name == u"..") sawDots = true;
    }));
    EXPECT_TRUE(sawWindows);
    EXPECT_FALSE(sawDots);
}

// Despite the function's name the limit counts UTF-16 units on Windows: 86 Chinese characters are
// 86 towards the 255, not 258.
TEST(MaxNameBytes, CountsUtf16Units) {
    TempFolder folder;
    EXPECT_EQ(MaxNameBytes(folder.FolderPath()), 255u);
}

#endif

TEST(IsWebAddress, LetsOnlyWebAddressesThrough) {
    // Each of these would make the desktop start a program or open a file.
    for (std::u16string address : {u"C:\\Windows\\System32\\cmd.exe", u"cmd", u"file:///C:/Windows/win.ini",
                                   u"/usr/bin/xterm", u"", u"http://", u"javascript:alert(1)", u"-e",
                                   u"file:///usr/bin/xterm", u"file:///tmp/a.html.exe", u"file:///tmp/x.sh?.html",
                                   u"file://host/share/a.html"}) {
        SCOPED_TRACE(std::string(address.begin(), address.end()));
        EXPECT_FALSE(IsWebAddress(address));
        // The opening call must refuse by itself, without relying on its caller to ask first. It
        // is tried on refused addresses only.
        EXPECT_FALSE(OpenWebAddress(address));
    }
    // A check that stopped at the null would see just the harmless front part.
    EXPECT_FALSE(IsWebAddress(std::u16string(u"https://example.com") + u'\0' + u" C:\\x.exe"));
    for (std::u16string address : {u"https://www.brightfold.example", u"HTTP://example.com/a?b",
                                   u"file:///usr/share/quillmark/quillmark.HTML"}) {
        EXPECT_TRUE(IsWebAddress(address));
    }
}

TEST(FileAddressOf, WritesEveryByteThatIsNoPlainCharacterAsItsCode) {
    // The folder ends in a percent sign because that sign introduces a code: it must itself be
    // written as %25, or the address would not read back as the same path.
    const std::u16string folder = kFolderSeparator == u"/" ? u"/opt/My Apps/照片%" : u"C:\\My Apps\\照片%";
    const std::u16string address = FileAddressOf(folder + std::u16string(kFolderSeparator) + u"q.html");
    // Each UTF-8 byte gets its own code, so 照 becomes %E7%85%A7 and a space %20. Separators and
    // the drive's colon stay plain, and backslashes turn into slashes.
    EXPECT_EQ(address, kFolderSeparator == u"/" ? u"file:///opt/My%20Apps/%E7%85%A7%E7%89%87%25/q.html"
                                                : u"file:///C:/My%20Apps/%E7%85%A7%E7%89%87%25/q.html");
    EXPECT_TRUE(IsWebAddress(address));
}

TEST(IsDirectory, TellsFoldersFromFiles) {
    TempFolder folder;
    folder.AddFile(u"f");
    folder.AddFolder(u"d");
    EXPECT_TRUE(IsDirectory(folder.FullPath(u"d")));
    EXPECT_FALSE(IsDirectory(folder.FullPath(u"f")));
    EXPECT_FALSE(IsDirectory(folder.FullPath(u"none")));
}

// Letter case by the same two calls on both systems: names that a file system which
// ignores letter case takes for one fold alike, and differ in letter case alone
// unless they are the very same name. Each letter has one other case here, so a
// letter whose capital is two letters keeps its own.
TEST(LetterCase, NamesAlikeButForLetterCaseFoldAlike) {
    struct Row {
        const char* label;
        std::string a;
        std::string b;
        bool sameButForCase;
    };
    // Non-ASCII names are spelled as UTF-8 bytes. Capital and small sigma are CE A3 and CF 83,
    // differing in both bytes, so folding has to work on characters. "stra\xC3\x9F" and "e" are
    // separate literals because the e would otherwise be read as another hex digit.
    const std::vector<Row> rows = {
        {"ASCII letters", "Photo.JPG", "photo.jpg", true},
        {"the very same name", "photo.jpg", "photo.jpg", false},
        {"other letters", "a.txt", "b.txt", false},
        {"Latin letters beyond ASCII", "\xC3\x84RGER.txt", "\xC3\xA4rger.TXT", true},      // Ä, ä
        {"Greek", "\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91", "\xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1", true},
        {"Cyrillic", "\xD0\x94\xD0\x9E\xD0\x9C", "\xD0\xB4\xD0\xBE\xD0\xBC", true},
        {"a sharp s is no SS", "stra\xC3\x9F" "e", "STRASSE", false},
        {"characters of no case kept", "\xE7\x85\xA7\xE7\x89\x87.jpg", "\xE7\x85\xA7\xE7\x89\x87.JPG", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(SameNameButForLetterCase(row.a, row.b), row.sameButForCase);
        // The answer must not depend on which name comes first.
        EXPECT_EQ(SameNameButForLetterCase(row.b, row.a), row.sameButForCase);
        // The very same name folds alike too, though it does not count as differing in letter
        // case, hence the second half of the condition.
        EXPECT_EQ(FoldLetterCase(row.a) == FoldLetterCase(row.b), row.sameButForCase || row.a == row.b);
    }
}

TEST(FolderPathFrom, AppendsOneSeparatorWhateverThePathEndsWith) {
#if defined(_WIN32)
    EXPECT_EQ(FolderPathFrom(u"C:\\Data"), u"C:\\Data\\");
    // The root gets a second backslash rather than being left as it is, so exactly one unit can
    // always be taken off the end to get the given path back.
    EXPECT_EQ(FolderPathFrom(u"C:\\"), u"C:\\\\");
#else
    EXPECT_EQ(FolderPathFrom(u"/data/photos"), u"/data/photos/");
    EXPECT_EQ(FolderPathFrom(u"/"), u"//");
#endif
}

}  // namespace
}  // namespace quillmark::platform
