// What reaches the disk when, in a pass and in its undo: every rename only once a
// sync has put the journal's record of it on the disk, the journal's entry in its
// folder before the first rename, few syncs for many files, and a pass that has
// ended with its renames and its end line on the disk. The syncs and renames are
// the real ones, watched through the table of system calls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pass/journalled_pass.h"
#include "pass/undo.h"
#include "platform/file_system.h"
#include "platform/system_calls_posix.h"
#include "platform/state_files.h"
#include "tests/support/temp_folder.h"

namespace quillmark {
namespace {

using testing::TempFolder;
namespace posix = platform::posix;

std::string PathOfDescriptor(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t size = ::readlink(link, target, sizeof target);
    return size > 0 ? std::string(target, static_cast<std::size_t>(size)) : std::string();
}

std::string BaseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// What the watched calls saw, in the order they came. The table holds plain
// functions, so the watch is one for the process.
struct Watch {
    std::set<std::pair<std::string, std::string>> durable;  // renames whose records a sync put on the disk
    std::vector<std::string> uncovered;  // renames made before their record was on the disk
    std::string stateFolder;
    std::string passFolder;
    bool stateFolderSynced = false;
    bool renamedBeforeStateFolderSynced = false;
    int dataSyncs = 0;
    int renames = 0;
    int renamesSincePassFolderSynced = 0;
    int passFolderSyncs = 0;
    std::string lastSyncedJournal;  // the journal's text at its last sync
    int renamesSinceJournalSynced = 0;
    bool failDataSyncs = false;
};
Watch* g_watch = nullptr;

int WatchedFdatasync(int fd) {
    if (g_watch->failDataSyncs) {
        errno = EIO;
        return -1;
    }
    const int result = posix::RealSystemCalls().fdatasync(fd);
    ++g_watch->dataSyncs;
    std::string text;
    platform::ReadFileStart(platform::DecodeName(PathOfDescriptor(fd)), std::string::npos, text);
    for (const JournalRecord& record : ParseJournal(text).journal.records) {
        g_watch->durable.emplace(record.oldName, record.newName);
    }
    g_watch->lastSyncedJournal = text;
    g_watch->renamesSinceJournalSynced = 0;
    return result;
}

int WatchedFsync(int fd) {
    const std::string path = PathOfDescriptor(fd);
    if (path == g_watch->stateFolder) g_watch->stateFolderSynced = true;
    if (path == g_watch->passFolder) {
        ++g_watch->passFolderSyncs;
        g_watch->renamesSincePassFolderSynced = 0;
    }
    return posix::RealSystemCalls().fsync(fd);
}

int WatchedRenameat2(int oldFolder, const char* oldPath, int newFolder, const char* newPath, unsigned flags) {
    const std::pair<std::string, std::string> names{BaseName(oldPath), BaseName(newPath)};
    if (!g_watch->durable.contains(names)) g_watch->uncovered.push_back(names.first + " -> " + names.second);
    if (!g_watch->stateFolderSynced) g_watch->renamedBeforeStateFolderSynced = true;
    ++g_watch->renames;
    ++g_watch->renamesSincePassFolderSynced;
    ++g_watch->renamesSinceJournalSynced;
    return posix::RealSystemCalls().renameat2(oldFolder, oldPath, newFolder, newPath, flags);
}

class CountingSink : public PassSink {
public:
    void File(std::int32_t, std::int32_t, std::string_view, std::string_view, FileStatus status,
              platform::FileErrorCause) override {
        renamed += status == FileStatus::renamed;
    }
    std::int32_t renamed = 0;
};

class JournalSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_calls = posix::RealSystemCalls();
        m_calls.fdatasync = WatchedFdatasync;
        m_calls.fsync = WatchedFsync;
        m_calls.renameat2 = WatchedRenameat2;
        place.shelf = JournalShelf(testing::EngineName(state.path() / "quillmark"));
        place.folder = platform::EncodeName(platform::CanonicalFolderPath(folder.FolderPath()));
    }
    void TearDown() override {
        posix::SetSystemCallsForTesting(nullptr);
        g_watch = nullptr;
    }

    // From here on the calls are watched, afresh.
    void StartWatching() {
        watch = Watch();
        watch.stateFolder = (std::filesystem::canonical(state.path()) / "quillmark").native();
        watch.passFolder = place.folder;
        g_watch = &watch;
        posix::SetSystemCallsForTesting(&m_calls);
    }

    TempFolder folder;
    TempFolder state;
    JournalPlace place;
    Watch watch;

private:
    posix::SystemCalls m_calls{};
};

TEST_F(JournalSyncTest, EveryRenameWaitsForItsRecordOnTheDiskAndAnEndedPassIsOnTheDisk) {
    // Enough files for several batches, so that a sync per batch would show.
    constexpr std::int32_t kFiles = 20000;
    for (std::int32_t i = 0; i < kFiles; ++i) folder.AddFile(u"IMG_" + platform::DecodeName(std::to_string(i)));
    const std::u16string folderPath = folder.FolderPath();
    RenameParams params;
    params.mode = RenameMode::Replace;
    params.findText = u"IMG_";
    params.replaceText = u"PIC_";

    const char* steps[] = {"the pass", "its undo"};
    for (const char* step : steps) {
        SCOPED_TRACE(step);
        CountingSink sink;
        StartWatching();
        if (std::string(step) == "the pass") {
            FolderListing listing;
            ASSERT_TRUE(ListFolder(folderPath, listing, platform::Leftovers::mend));
            EXPECT_FALSE(
                RunJournalledPass(place, folderPath, listing.files, params, PassProgram::commandLine, sink, {})
                    .stopped);
        } else {
            LastPass last;
            OpenLastPass(place, folderPath, true, last);
            ASSERT_EQ(last.refusal, UndoRefusal::none);
            EXPECT_FALSE(RunJournalledUndo(place, folderPath, last, PassProgram::commandLine, sink, {}).stopped);
        }
        posix::SetSystemCallsForTesting(nullptr);
        EXPECT_EQ(sink.renamed, kFiles);
        EXPECT_EQ(watch.renames, kFiles);
        EXPECT_TRUE(watch.uncovered.empty()) << watch.uncovered.size() << " renames made ahead of their record, "
                                             << "the first " << watch.uncovered.front();
        EXPECT_FALSE(watch.renamedBeforeStateFolderSynced) << "the journal's entry in its folder was not on the disk";
        // Batches that grow: a sync per batch of a few hundred would be near a hundred.
        EXPECT_LE(watch.dataSyncs, 12);
        // Ended: the renames, and the journal with its end line, are on the disk.
        EXPECT_EQ(watch.passFolderSyncs, 1);
        EXPECT_EQ(watch.renamesSincePassFolderSynced, 0);
        std::vector<KeptPass> kept = place.shelf.PassesIn(place.folder);
        ASSERT_FALSE(kept.empty());
        std::string journal;
        ASSERT_TRUE(platform::ReadFileStart(kept.front().path, std::string::npos, journal));
        EXPECT_EQ(ParseJournal(journal).state, JournalState::whole);
        EXPECT_EQ(watch.lastSyncedJournal, journal);
    }
    EXPECT_TRUE(folder.Has(u"IMG_0"));
    EXPECT_TRUE(folder.Has(u"IMG_19999"));
}

// A journal that cannot be put on the disk covers nothing: the pass says so, as for
// a write that failed.
TEST_F(JournalSyncTest, ASyncThatFailsIsAJournalThatFailed) {
    folder.AddFile(u"IMG_1");
    const std::u16string folderPath = folder.FolderPath();
    RenameParams params;
    params.mode = RenameMode::Delete;
    params.deleteText = u"IMG_";
    FolderListing listing;
    ASSERT_TRUE(ListFolder(folderPath, listing, platform::Leftovers::mend));
    StartWatching();
    watch.failDataSyncs = true;
    bool told = false;
    JournalNotices notices;
    notices.writeFailed = [&told](const std::u16string&) { told = true; };
    CountingSink sink;
    RunJournalledPass(place, folderPath, listing.files, params, PassProgram::commandLine, sink, notices);
    EXPECT_TRUE(told);
}

}  // namespace
}  // namespace quillmark
