// The rename on file systems that refuse the no-replace flag, played on a real
// temp folder with that refusal put in place, and the mending of a rename that a
// kill cut short. The same behaviour on real FUSE mounts: scripts/test-mounts.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <thread>

#include "engine/folder_listing.h"
#include "platform/file_system.h"
#include "platform/posix/system_calls.h"
#include "tests/support/temp_folder.h"

namespace quillmark::platform {
namespace {

using quillmark::testing::NativePath;
using quillmark::testing::TempFolder;

struct Refusals {
    bool flag = false;      // renameat2 with RENAME_NOREPLACE gives EINVAL (FUSE, NFS)
    int mknodError = 0;     // what mknod fails with, 0 for nothing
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
int FakeMknod(const char* path, mode_t mode, dev_t device) {
    if (g_refusals.mknodError != 0) {
        errno = g_refusals.mknodError;
        return -1;
    }
    return posix::RealSystemCalls().mknod(path, mode, device);
}

class RefusingFileSystem : public ::testing::Test {
protected:
    void SetUp() override {
        g_refusals.flag = false;
        g_refusals.mknodError = 0;
        g_refusals.flagCalls = 0;
        g_refusals.flag = true;
        m_calls = posix::RealSystemCalls();
        m_calls.renameat2 = FakeRenameat2;
        m_calls.mknod = FakeMknod;
        posix::SetSystemCallsForTesting(&m_calls);
        for (const char16_t* name : {u"a1", u"a2", u"a3"}) m_folder.AddFile(name, "mine");
        m_folder.AddFile(u"b2", "taken");
    }
    void TearDown() override { posix::SetSystemCallsForTesting(nullptr); }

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

// What a kill in the middle of a letter-case change leaves, and what the next pass
// in that folder makes of it. The record names the old and the new name and the step
// reached; the temporary name holds the file once it has left its old name.
TEST(Mending, TheNextPassPutsAFileLeftUnderATemporaryNameBack) {
    const std::string token = ".quillmark-00112233aabbccdd";
    struct Case {
        const char* label;
        std::string record;                                     // content; empty for none
        bool temporary;                                         // the file is under the temporary name
        std::vector<std::pair<std::u16string, std::string>> files;  // other entries, with content
        bool locked;                                            // a live pass holds the record
        bool placeholderAfterRecord;                            // an empty ABC.txt made after the record
        std::vector<std::u16string> expected;                   // entries afterwards
        std::u16string fileAt;                                  // where the file ("data") is afterwards
    };
    using namespace std::string_literals;
    const Case cases[] = {
        {"moved away: it gets its new name", "abc.txt\0ABC.txt\0c"s, true, {}, false, false, {u"ABC.txt", u"z"},
         u"ABC.txt"},
        {"the new name taken: back to the old one", "abc.txt\0ABC.txt\0b"s, true, {{u"ABC.txt", "other"}}, false,
         false, {u"ABC.txt", u"abc.txt", u"z"}, u"abc.txt"},
        {"the pass's own placeholder under the new name", "abc.txt\0ABC.txt\0r"s, true, {{u"ABC.txt", ""}}, false,
         false, {u"ABC.txt", u"z"}, u"ABC.txt"},
        {"a placeholder made after the last step written", "abc.txt\0ABC.txt\0c"s, true, {}, false, true,
         {u"ABC.txt", u"z"}, u"ABC.txt"},
        {"an empty file older than the record is not a placeholder", "abc.txt\0ABC.txt\0c"s, true,
         {{u"ABC.txt", ""}}, false, false, {u"ABC.txt", u"abc.txt", u"z"}, u"abc.txt"},
        {"an empty file before the move began is not a placeholder", "abc.txt\0ABC.txt\0b"s, true,
         {{u"ABC.txt", ""}}, false, false, {u"ABC.txt", u"abc.txt", u"z"}, u"abc.txt"},
        {"never left its name: only the record goes", "abc.txt\0ABC.txt\0b"s, false, {{u"abc.txt", "data"}}, false,
         false, {u"abc.txt", u"z"}, u"abc.txt"},
        {"a live pass holds the record: untouched", "abc.txt\0ABC.txt\0c"s, true, {}, true, false,
         {DecodeName(token + ".rec"), DecodeName(token + ".tmp"), u"z"}, DecodeName(token + ".tmp")},
        {"a temporary name with no record is not mended", ""s, true, {}, false, false,
         {DecodeName(token + ".tmp"), u"z"}, DecodeName(token + ".tmp")},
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
        if (c.temporary) folder.AddFile(DecodeName(token + ".tmp"), "data");
        int held = -1;
        if (!c.record.empty()) {
            folder.AddFile(DecodeName(token + ".rec"), c.record);
            if (c.placeholderAfterRecord) folder.AddFile(u"ABC.txt", "");
            if (c.locked) {
                held = open((folder.path() / (token + ".rec")).c_str(), O_RDONLY | O_CLOEXEC);
                ASSERT_EQ(flock(held, LOCK_EX), 0);
            }
        }

        // The listing leaves the working names out; the pass's first rename mends.
        FileNameList listed;
        ListFolderFiles(folder.FolderPath(), listed);
        for (const auto& name : listed) EXPECT_NE(name.substr(0, 11), u".quillmark-");
        FileRenamer renamer;
        EXPECT_TRUE(renamer.Rename(folder.FullPath(u"z"), folder.FullPath(u"z")).ok());
        if (held >= 0) close(held);

        EXPECT_EQ(folder.Entries(), c.expected);
        EXPECT_EQ(folder.Read(c.fileAt), "data");
    }
}

}  // namespace
}  // namespace quillmark::platform
#endif
