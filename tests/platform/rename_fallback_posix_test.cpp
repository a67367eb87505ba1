// The rename on file systems that refuse the no-replace flag, played on a real
// temp folder with that refusal put in place, and the mending of a rename that a
// kill cut short. The same behaviour on real FUSE mounts: scripts/test-mounts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/crc32.h"
#include "platform/file_system.h"
#include "platform/system_calls_posix.h"
#include "tests/support/temp_folder.h"

namespace quillmark::platform {
namespace {

// The files of a folder as a listing for a pass finds them: leftovers mended first.
std::vector<std::u16string> MendedFiles(const std::u16string& folderPath) {
    std::vector<std::u16string> files;
    SearchDirectory(folderPath, [&files](std::string_view name, bool isDirectory, std::uint64_t) {
        if (!isDirectory) files.push_back(DecodeName(name));
    }, Leftovers::mend);
    return files;
}

using quillmark::testing::NativePath;
using quillmark::testing::TempFolder;

struct Refusals {
    bool flag = false;      // renameat2 with RENAME_NOREPLACE gives EINVAL (FUSE, NFS)
    int mknodError = 0;     // what mknod fails with, 0 for nothing
    int busyRecords = 0;    // removals of a letter-case record refused as busy before one is made
    std::atomic<int> flagCalls = 0;
};
Refusals g_refusals;

int FakeRenameat2(int oldFolder, const char* oldPath, int newFolder, const char* newPath, unsigned flags) {
    ++g_refusals.flagCalls;
    if (g_refusals.flag && flags != 0) {
        errno = EINVAL;
        return -1;
    }
    return posix::RealSystemCalls().renameat2(oldFolder, oldPath, newFolder, newPath, flags);
}
// What another program does with the placeholder while the pass is held between
// the reservation and the rename: run right after the mknod that made it.
std::function<void(const std::string& placeholder)> g_afterReservation;

int FakeMknod(const char* path, mode_t mode, dev_t device) {
    if (g_refusals.mknodError != 0) {
        errno = g_refusals.mknodError;
        return -1;
    }
    const int result = posix::RealSystemCalls().mknod(path, mode, device);
    if (result == 0 && g_afterReservation) g_afterReservation(path);
    return result;
}

// A share that still holds a file open (its close reaches the driver after close()
// has returned) refuses to remove it.
int FakeUnlink(const char* path) {
    if (std::string_view(path).ends_with(".rec") && g_refusals.busyRecords > 0) {
        --g_refusals.busyRecords;
        errno = EBUSY;
        return -1;
    }
    return posix::RealSystemCalls().unlink(path);
}

class RefusingFileSystem : public ::testing::Test {
protected:
    void SetUp() override {
        g_refusals.flag = false;
        g_refusals.mknodError = 0;
        g_refusals.busyRecords = 0;
        g_refusals.flagCalls = 0;
        g_refusals.flag = true;
        m_calls = posix::RealSystemCalls();
        m_calls.renameat2 = FakeRenameat2;
        m_calls.mknod = FakeMknod;
        m_calls.unlink = FakeUnlink;
        posix::SetSystemCallsForTesting(&m_calls);
        for (const char16_t* name : {u"a1", u"a2", u"a3"}) m_folder.AddFile(name, "mine");
        m_folder.AddFile(u"b2", "taken");
    }
    void TearDown() override {
        posix::SetSystemCallsForTesting(nullptr);
        g_afterReservation = nullptr;
    }

    // Renames a1..a3 to b1..b3 with one renamer, as a pass does.
    std::vector<FileErrorCause> Pass(FileRenamer& renamer) {
        std::vector<FileErrorCause> causes;
        for (const char16_t* digit : {u"1", u"2", u"3"}) {
            causes.push_back(renamer.Rename(m_folder.FullPath(std::u16string(u"a") + digit),
                                            m_folder.FullPath(std::u16string(u"b") + digit)).cause);
        }
        return causes;
    }

    TempFolder m_folder;
    posix::SystemCalls m_calls{};
};

const std::vector<FileErrorCause> kExpected = {FileErrorCause::none, FileErrorCause::accessDenied,
                                               FileErrorCause::none};

TEST_F(RefusingFileSystem, ARefusedFlagFallsBackToAReservationOnceForTheWholePass) {
    for (int mknodError : {0, EPERM}) {  // EPERM: no mknod, so an exclusive open reserves the name
        SCOPED_TRACE(mknodError);
        g_refusals.mknodError = mknodError;
        g_refusals.flagCalls = 0;
        TempFolder& folder = m_folder;
        for (const char16_t* name : {u"a1", u"a3"}) folder.AddFile(name, "mine");
        std::filesystem::remove(folder.path() / "b1");
        std::filesystem::remove(folder.path() / "b3");
        FileRenamer renamer;
        EXPECT_EQ(Pass(renamer), kExpected);
        EXPECT_EQ(renamer.method(), FileRenamer::Method::reserveThenReplace);
        EXPECT_EQ(g_refusals.flagCalls, 1) << "the refused flag is not tried again for every file";
        EXPECT_EQ(folder.Entries(), (std::vector<std::u16string>{u"a2", u"b1", u"b2", u"b3"}));
        EXPECT_EQ(folder.Read(u"b1"), "mine");
        EXPECT_EQ(folder.Read(u"b2"), "taken");
    }
}

TEST_F(RefusingFileSystem, AFailedRenameTakesItsPlaceholderBack) {
    FileRenamer renamer;
    renamer.ForceMethodForTesting(FileRenamer::Method::reserveThenReplace);
    EXPECT_EQ(renamer.Rename(m_folder.FullPath(u"gone"), m_folder.FullPath(u"c")).cause, FileErrorCause::fileNotFound);
    EXPECT_FALSE(m_folder.Has(u"c"));
}

TEST_F(RefusingFileSystem, AnInvalidNameDoesNotChangeTheMethod) {
    // vfat says EINVAL of a name it cannot store, with or without the flag.
    g_refusals.mknodError = EINVAL;
    FileRenamer renamer;
    EXPECT_EQ(renamer.Rename(m_folder.FullPath(u"a1"), m_folder.FullPath(u"bad")).cause, FileErrorCause::badPath);
    EXPECT_EQ(renamer.method(), FileRenamer::Method::noReplaceFlag);
}

// Two passes at once, each in its own thread, renaming its own files to the same
// names: each name ends up with exactly one file, and every file is under one name.
TEST_F(RefusingFileSystem, TwoPassesAtOnceNeverReplaceEachOthersFiles) {
    constexpr int kFiles = 300;
    for (int i = 0; i < kFiles; ++i) {
        m_folder.AddFile(u"x" + DecodeName(std::to_string(i)), "x" + std::to_string(i));
        m_folder.AddFile(u"y" + DecodeName(std::to_string(i)), "y" + std::to_string(i));
    }
    int renamed[2] = {0, 0};
    auto pass = [this, &renamed](char16_t prefix, int side) {
        FileRenamer renamer;
        for (int i = 0; i < kFiles; ++i) {
            const std::u16string number = DecodeName(std::to_string(i));
            if (renamer.Rename(m_folder.FullPath(prefix + number), m_folder.FullPath(u"n" + number)).ok()) ++renamed[side];
        }
    };
    std::thread first(pass, u'x', 0);
    std::thread second(pass, u'y', 1);
    first.join();
    second.join();
    EXPECT_EQ(renamed[0] + renamed[1], kFiles);
    for (int i = 0; i < kFiles; ++i) {
        const std::u16string number = DecodeName(std::to_string(i));
        const std::string moved = m_folder.Read(u"n" + number);
        const char16_t stayed = moved[0] == 'x' ? u'y' : u'x';
        EXPECT_EQ(moved.substr(1), std::to_string(i));
        EXPECT_TRUE(m_folder.Has(stayed + number)) << "the other file keeps its name";
    }
    EXPECT_EQ(m_folder.Entries().size(), 4u + 2 * kFiles);
}

// Another program, while the pass is held after the reservation, moves the empty
// placeholder away and moves a file of the user's into the name (mv -n does both
// without ever replacing), or appends to the placeholder: the rename replaces
// neither, and fails as on a taken name.
TEST_F(RefusingFileSystem, ARenameReplacesOnlyItsOwnEmptyPlaceholder) {
    const std::filesystem::path folder = m_folder.path();
    m_folder.AddFile(u"user", "precious");
    const struct {
        const char* label;
        std::function<void(const std::string&)> meanwhile;
        std::vector<std::u16string> entries;
        std::u16string userFileAt;
        std::string userContent;
    } cases[] = {
        {"a user's file moved into the name",
         [&](const std::string& placeholder) {
             std::filesystem::rename(placeholder, folder / "moved-away");
             std::filesystem::rename(folder / "user", placeholder);
         },
         {u"a1", u"a2", u"a3", u"b1", u"b2", u"moved-away"}, u"b1", "precious"},
        {"text appended to the placeholder",
         [&](const std::string& placeholder) { std::ofstream(placeholder, std::ios::app) << "appended"; },
         {u"a1", u"a2", u"a3", u"b1", u"b2", u"user"}, u"b1", "appended"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        g_afterReservation = [&c](const std::string& placeholder) {
            g_afterReservation = nullptr;
            c.meanwhile(placeholder);
        };
        FileRenamer renamer;
        renamer.ForceMethodForTesting(FileRenamer::Method::reserveThenReplace);
        EXPECT_EQ(renamer.Rename(m_folder.FullPath(u"a1"), m_folder.FullPath(u"b1")).cause,
                  FileErrorCause::accessDenied);
        EXPECT_EQ(m_folder.Entries(), c.entries);
        EXPECT_EQ(m_folder.Read(u"a1"), "mine");
        EXPECT_EQ(m_folder.Read(c.userFileAt), c.userContent);
        // Put back as it was for the next case.
        std::error_code ignored;
        std::filesystem::remove(folder / "moved-away", ignored);
        std::filesystem::remove(folder / "b1", ignored);
        m_folder.AddFile(u"user", "precious");
    }
}

// Another copy of the program that listed the folder in the instant the placeholder
// stood there moved it away: the name is free again, and reserved anew.
TEST_F(RefusingFileSystem, APlaceholderMovedAwayIsMadeAgain) {
    g_afterReservation = [this](const std::string& placeholder) {
        g_afterReservation = nullptr;
        std::filesystem::rename(placeholder, m_folder.path() / "moved-away");
    };
    FileRenamer renamer;
    renamer.ForceMethodForTesting(FileRenamer::Method::reserveThenReplace);
    EXPECT_TRUE(renamer.Rename(m_folder.FullPath(u"a1"), m_folder.FullPath(u"b1")).ok());
    EXPECT_EQ(m_folder.Read(u"b1"), "mine");
    EXPECT_EQ(m_folder.Read(u"moved-away"), "");
}

// The working names of a letter-case change are never given to a file, by any
// method; renaming a file that has one to another name, or to itself, is fine.
TEST_F(RefusingFileSystem, NoFileIsGivenAWorkingName) {
    for (auto method : {FileRenamer::Method::noReplaceFlag, FileRenamer::Method::reserveThenReplace}) {
        FileRenamer renamer;
        renamer.ForceMethodForTesting(method);
        for (const char16_t* name : {u".quillmark-0123456789abcdef.rec", u".quillmark-0123456789abcdef.tmp"}) {
            const RenameResult result = renamer.Rename(m_folder.FullPath(u"a1"), m_folder.FullPath(name));
            EXPECT_EQ(result.cause, FileErrorCause::reservedName);
        }
        EXPECT_EQ(m_folder.Entries(), (std::vector<std::u16string>{u"a1", u"a2", u"a3", u"b2"}));
    }
    // Not working names: upper-case digits, too few, another ending.
    for (const char16_t* name : {u".quillmark-0123456789ABCDEF.rec", u".quillmark-0123456789abcde.rec",
                                 u".quillmark-0123456789abcdef.txt"}) {
        EXPECT_FALSE(IsWorkingName(EncodeName(name)));
    }
    m_folder.AddFile(u".quillmark-0123456789abcdef.tmp", "user's");
    FileRenamer renamer;
    EXPECT_TRUE(renamer.Rename(m_folder.FullPath(u".quillmark-0123456789abcdef.tmp"),
                               m_folder.FullPath(u".quillmark-0123456789abcdef.tmp")).ok());
    EXPECT_TRUE(renamer.Rename(m_folder.FullPath(u".quillmark-0123456789abcdef.tmp"), m_folder.FullPath(u"c")).ok());
    EXPECT_EQ(m_folder.Read(u"c"), "user's");
}

TEST_F(RefusingFileSystem, ALetterCaseChangeOntoAnotherFileLeavesBothAsTheyWere) {
    // On a file system that keeps case, A1 is a file of its own: the rename goes
    // as far as the temporary name and comes back.
    m_folder.AddFile(u"A1", "other");
    for (auto method : {FileRenamer::Method::noReplaceFlag, FileRenamer::Method::reserveThenReplace}) {
        FileRenamer renamer;
        renamer.ForceMethodForTesting(method);
        g_refusals.flag = method == FileRenamer::Method::reserveThenReplace;
        EXPECT_EQ(renamer.Rename(m_folder.FullPath(u"a1"), m_folder.FullPath(u"A1")).cause, FileErrorCause::accessDenied);
        EXPECT_EQ(m_folder.Entries(), (std::vector<std::u16string>{u"A1", u"a1", u"a2", u"a3", u"b2"}));
        EXPECT_EQ(m_folder.Read(u"a1"), "mine");
        EXPECT_EQ(m_folder.Read(u"A1"), "other");
    }
}

// A letter-case change leaves nothing of its own behind on a share that refuses
// to remove its record for a moment after the record was closed, as smbnetfs does
// until the close reaches it. (Where the flag is refused, every letter-case change
// goes through the record, whatever the folder.)
TEST_F(RefusingFileSystem, ALetterCaseChangeRemovesItsRecordOnceTheShareLetsIt) {
    FileRenamer renamer;
    renamer.ForceMethodForTesting(FileRenamer::Method::reserveThenReplace);
    g_refusals.busyRecords = 3;
    EXPECT_TRUE(renamer.Rename(m_folder.FullPath(u"a1"), m_folder.FullPath(u"A1")).ok());
    EXPECT_EQ(m_folder.Entries(), (std::vector<std::u16string>{u"A1", u"a2", u"a3", u"b2"}));
    EXPECT_EQ(g_refusals.busyRecords, 0);
}

// The record of a letter-case change as the rename writes it: the form's name, the
// token of its working names, the old and the new name and their CRC-32, each ended
// by a zero byte.

const std::string kToken = "00112233aabbccdd";
const std::u16string kRecordName = u".quillmark-00112233aabbccdd.rec";
const std::u16string kTemporaryName = u".quillmark-00112233aabbccdd.tmp";

std::string RecordOf(const std::string& oldName, const std::string& newName, const std::string& token = kToken) {
    std::string content = "quillmark-letter-case-rename 1";
    content.push_back('\0');
    for (const std::string* field : {&token, &oldName, &newName}) content.append(*field).push_back('\0');
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(platform::Crc32(content)));
    content.append(crc, 8).push_back('\0');
    return content;
}

std::vector<std::u16string> Sorted(std::vector<std::u16string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// What a kill in the middle of a letter-case change leaves, and what the next listing
// for a pass in that folder makes of it: the window's and the terminal's alike. The
// record names the old and the new name and the step reached; the temporary name
// holds the file once it has left its old name. Nothing that is not provably the
// program's own is touched, and it is listed like any other file.
TEST(Mending, TheNextListingForAPassPutsAFileLeftUnderATemporaryNameBack) {
    using namespace std::string_literals;
    const std::u16string rec = kRecordName;
    const std::u16string tmp = kTemporaryName;
    struct Case {
        const char* label;
        std::string record;                                         // content; empty for none
        bool temporary;                                             // the file is under the temporary name
        std::vector<std::pair<std::u16string, std::string>> files;  // other entries, with content
        bool locked;                                                // a live pass holds the record
        bool placeholderAfterRecord;                                // an empty ABC.txt made after the record
        std::vector<std::u16string> expected;                       // entries afterwards
        std::u16string fileAt;                                      // where the file ("data") is afterwards
        std::vector<std::u16string> listed;                         // what the listing gives
    };
    const Case cases[] = {
        {"moved away: it gets its new name", RecordOf("abc.txt", "ABC.txt"), true, {}, false, false,
         {u"ABC.txt", u"z"}, u"ABC.txt", {u"ABC.txt", u"z"}},
        {"the new name taken: back to the old one", RecordOf("abc.txt", "ABC.txt"), true,
         {{u"ABC.txt", "other"}}, false, false, {u"ABC.txt", u"abc.txt", u"z"}, u"abc.txt",
         {u"ABC.txt", u"abc.txt", u"z"}},
        {"both names taken: it stays, listed under the temporary name", RecordOf("abc.txt", "ABC.txt"), true,
         {{u"ABC.txt", "other"}, {u"abc.txt", "another"}}, false, false, {rec, tmp, u"ABC.txt", u"abc.txt", u"z"},
         tmp, {tmp, u"ABC.txt", u"abc.txt", u"z"}},
        {"the pass's own placeholder under the new name, made after the record", RecordOf("abc.txt", "ABC.txt"),
         true, {}, false, true,
         {u"ABC.txt", u"z"}, u"ABC.txt", {u"ABC.txt", u"z"}},
        {"an empty file older than the record is not a placeholder", RecordOf("abc.txt", "ABC.txt"), true,
         {{u"ABC.txt", ""}}, false, false, {u"ABC.txt", u"abc.txt", u"z"}, u"abc.txt",
         {u"ABC.txt", u"abc.txt", u"z"}},
        {"never left its name: only the record goes", RecordOf("abc.txt", "ABC.txt"), false,
         {{u"abc.txt", "data"}}, false, false, {u"abc.txt", u"z"}, u"abc.txt", {u"abc.txt", u"z"}},
        {"a live pass holds the record: untouched and not listed", RecordOf("abc.txt", "ABC.txt"), true, {},
         true, false, {rec, tmp, u"z"}, tmp, {u"z"}},
        {"a temporary name with no record is not ours: untouched, listed", ""s, true, {}, false, false, {tmp, u"z"},
         tmp, {tmp, u"z"}},
        // Not provably the program's own: left as they are, and listed.
        {"a user's file under a record's name, no temporary file", "data"s, false, {}, false, false, {rec, u"z"},
         rec, {rec, u"z"}},
        {"an empty record, nothing beside it: what a kill before its write leaves, removed", ""s, false,
         {{rec, ""}}, false, false, {u"z"}, u"", {u"z"}},
        {"an empty record with a temporary file beside it is not ours", ""s, true, {{rec, ""}}, false, false,
         {rec, tmp, u"z"}, tmp, {rec, tmp, u"z"}},
        {"a record in the form of older versions", "abc.txt\0ABC.txt\0r"s, true, {}, false, false,
         {rec, tmp, u"z"}, tmp, {rec, tmp, u"z"}},
        {"a record with a wrong CRC", [] {
             std::string record = RecordOf("abc.txt", "ABC.txt");
             record[record.size() - 4] ^= 1;
             return record;
         }(), true, {}, false, false, {rec, tmp, u"z"}, tmp, {rec, tmp, u"z"}},
        {"a record for another token", RecordOf("abc.txt", "ABC.txt", "0011223344556677"), true, {}, false,
         false, {rec, tmp, u"z"}, tmp, {rec, tmp, u"z"}},
        {"a record cut short", RecordOf("abc.txt", "ABC.txt").substr(0, 40), true, {}, false, false,
         {rec, tmp, u"z"}, tmp, {rec, tmp, u"z"}},
        {"a record with more after its end", RecordOf("abc.txt", "ABC.txt") + "x", true, {}, false, false,
         {rec, tmp, u"z"}, tmp, {rec, tmp, u"z"}},
        {"a record of names that differ in more than letter case", RecordOf("abc.txt", "xyz.txt"), true, {},
         false, false, {rec, tmp, u"z"}, tmp, {rec, tmp, u"z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        folder.AddFile(u"z", "z");
        for (const auto& [name, content] : c.files) {
            folder.AddFile(name, content);
            // Made well before the record, as a file of the user's would be.
            std::filesystem::last_write_time(folder.path() / NativePath(name),
                                             std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
        }
        if (c.temporary) folder.AddFile(tmp, "data");
        int held = -1;
        if (!c.record.empty()) {
            folder.AddFile(rec, c.record);
            if (c.placeholderAfterRecord) folder.AddFile(u"ABC.txt", "");
            if (c.locked) {
                held = open((folder.path() / NativePath(rec)).c_str(), O_RDONLY | O_CLOEXEC);
                ASSERT_EQ(flock(held, LOCK_EX), 0);
            }
        }
        const std::vector<std::u16string> before = folder.Entries();

        // A preview's listing changes nothing, and lists what the pass's will.
        std::vector<std::u16string> foreseen;
        SearchDirectory(folder.FolderPath(), [&](std::string_view name, bool isDirectory, std::uint64_t) {
            if (!isDirectory) foreseen.push_back(DecodeName(name));
        }, Leftovers::foresee);
        EXPECT_EQ(folder.Entries(), before);

        const std::vector<std::u16string> listed = MendedFiles(folder.FolderPath());
        if (held >= 0) close(held);
        EXPECT_EQ(Sorted(listed), c.listed);
        EXPECT_EQ(Sorted(foreseen), c.listed);
        EXPECT_EQ(folder.Entries(), c.expected);
        if (!c.fileAt.empty()) {
            EXPECT_EQ(folder.Read(c.fileAt), "data");
        }
        for (const auto& [name, content] : c.files) {
            if (name != c.fileAt && folder.Has(name)) {
                EXPECT_EQ(folder.Read(name), content);
            }
        }
    }
}

// A folder whose only file a kill left under the temporary name: every listing for a
// pass mends it, though the pass has no other file to rename.
// An SMB share dates a file by the close of its last handle, so the record of a
// pass killed after reserving the new name is dated after the placeholder there.
// In a folder that ignores letter case the old name leads to that same empty file
// (a link stands for it here), and it is known for the placeholder all the same;
// an empty file of its own under the old name is not.
TEST(Mending, APlaceholderDatedBeforeItsRecordIsKnownByTheOldNameLeadingToIt) {
    const std::u16string tmp = kTemporaryName;
    const struct {
        const char* label;
        bool sameFile;
        std::vector<std::u16string> expected;
        std::u16string fileAt;
    } cases[] = {
        {"the old name leads to the placeholder", true, {u"ABC.txt", u"abc.txt", u"z"}, u"ABC.txt"},
        {"an empty file of its own under the old name", false, {kRecordName, tmp, u"ABC.txt", u"abc.txt", u"z"}, tmp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        folder.AddFile(u"z", "z");
        folder.AddFile(tmp, "data");
        folder.AddFile(kRecordName, RecordOf("abc.txt", "ABC.txt"));
        folder.AddFile(u"ABC.txt", "");
        const auto before = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1);
        std::filesystem::last_write_time(folder.path() / "ABC.txt", before);
        if (c.sameFile) {
            std::filesystem::create_hard_link(folder.path() / "ABC.txt", folder.path() / "abc.txt");
        } else {
            folder.AddFile(u"abc.txt", "");
            std::filesystem::last_write_time(folder.path() / "abc.txt", before - std::chrono::seconds(1));
        }
        const std::vector<std::u16string> listed = MendedFiles(folder.FolderPath());
        EXPECT_EQ(folder.Entries(), c.expected);
        EXPECT_EQ(folder.Read(c.fileAt), "data");
    }
}

TEST(Mending, AFolderWhoseOnlyFileIsUnderATemporaryNameIsMendedByItsListing) {
    TempFolder folder;
    folder.AddFile(kTemporaryName, "data");
    folder.AddFile(kRecordName, RecordOf("abc.txt", "ABC.txt"));
    std::vector<std::u16string> kept;
    SearchDirectory(folder.FolderPath(), [&](std::string_view name, bool, std::uint64_t) { kept.push_back(DecodeName(name)); });
    EXPECT_TRUE(kept.empty()) << "a search that keeps leftovers does not list them";
    EXPECT_EQ(MendedFiles(folder.FolderPath()), (std::vector<std::u16string>{u"ABC.txt"}));
    EXPECT_EQ(folder.Entries(), (std::vector<std::u16string>{u"ABC.txt"}));
    EXPECT_EQ(folder.Read(u"ABC.txt"), "data");
}

// The names of a record are single names of its folder: a record planted in a shared
// folder never moves a file elsewhere, nor replaces an empty file there.
TEST(Mending, ARecordNeverReachesOutOfItsFolder) {
    TempFolder outer;
    outer.AddFolder(u"shared");
    outer.AddFolder(u"victim");
    outer.AddFile(u"victim/ABC.txt", "");  // an empty file, as a placeholder would be
    const std::u16string shared = platform::FolderPathFrom(outer.FullPath(u"shared"));
    const std::filesystem::path sharedPath = outer.path() / "shared";
    for (const auto& [oldName, newName] : std::vector<std::pair<std::string, std::string>>{
             {"../victim/abc.txt", "../victim/ABC.txt"},
             {"abc.txt", "../victim/ABC.txt"},
             {"sub/abc.txt", "sub/ABC.txt"},
             {".", "."},
             {"..", ".."},
             {"", ""},
             {"abc.txt", ""}}) {
        SCOPED_TRACE(oldName + " -> " + newName);
        std::ofstream(sharedPath / EncodeName(kTemporaryName)) << "planted";
        std::ofstream(sharedPath / EncodeName(kRecordName)) << RecordOf(oldName, newName);
        const std::vector<std::u16string> listed = MendedFiles(shared);
        EXPECT_EQ(Sorted(listed), (std::vector<std::u16string>{kRecordName, kTemporaryName}));
        EXPECT_EQ(outer.Read(u"victim/ABC.txt"), "");
        EXPECT_EQ(outer.Read(u"shared/" + kTemporaryName), "planted");
        std::filesystem::remove(sharedPath / EncodeName(kRecordName));
    }
}

}  // namespace
}  // namespace quillmark::platform
