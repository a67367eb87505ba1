// The journal of passes: its text read back whatever a name holds or a kill cut
// off, the shelf's choice of passes and what it keeps, and an undo planned by what
// the disk holds now.
#include "pass/journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <chrono>
#include <fstream>
#include <thread>

#include "pass/undo.h"
#include "platform/file_system.h"
#include "tests/support/temp_folder.h"

namespace quillmark::cli {
namespace {

using testing::TempFolder;

std::string SampleJournal(bool withEnd) {
    std::string text = JournalHeaderLine({1'765'000'000'000'000, "/data/照片 100%", {"replace", "IMG_", "a b"}});
    AppendJournalRecord(text, 18'446'744'073'709'551'615u, "IMG_1.jpg", "a b1.jpg");
    // Every byte that could end a field or a line, and one that is not UTF-8.
    AppendJournalRecord(text, 0, std::string("x\n\t\r %\x7f\xff", 9), "y");
    if (withEnd) text += JournalEndLine({false, 2, 1, 0});
    return text;
}

TEST(Journal, ReadsBackWhatWasWrittenWhateverTheNamesHold) {
    JournalReading reading = ParseJournal(SampleJournal(true));
    ASSERT_EQ(reading.state, JournalState::whole);
    const Journal& journal = reading.journal;
    EXPECT_EQ(journal.header.started, 1'765'000'000'000'000);
    EXPECT_EQ(journal.header.folder, "/data/照片 100%");
    EXPECT_EQ(journal.header.command, (std::vector<std::string>{"replace", "IMG_", "a b"}));
    ASSERT_EQ(journal.records.size(), 2u);
    EXPECT_EQ(journal.records[0].fileId, 18'446'744'073'709'551'615u);
    EXPECT_EQ(journal.records[0].newName, "a b1.jpg");
    EXPECT_EQ(journal.records[1].oldName, std::string("x\n\t\r %\x7f\xff", 9));
    EXPECT_EQ(journal.records[1].fileId, 0u);
    ASSERT_TRUE(journal.end.has_value());
    EXPECT_EQ(journal.end->renamed, 2);
    EXPECT_FALSE(journal.end->stopped);

    EXPECT_EQ(ParseJournalHeader(SampleJournal(false))->folder, "/data/照片 100%");
    EXPECT_EQ(ParseJournalEnd(SampleJournal(true))->unchanged, 1);
    EXPECT_FALSE(ParseJournalEnd(SampleJournal(false)).has_value());
}

TEST(Journal, AJournalCutShortIsSoundButADamagedOneIsRefused) {
    const std::string whole = SampleJournal(true);
    const std::string noEnd = SampleJournal(false);
    const std::size_t secondRecord = noEnd.rfind('\n', noEnd.size() - 2) + 1;
    std::string flipped = whole;
    flipped[secondRecord + 4] ^= 0x01;  // one bit of the second record
    struct Case {
        const char* label;
        std::string text;
        JournalState state;
        std::size_t records;
        std::size_t damagedLine;
    };
    const Case cases[] = {
        {"killed before the end line", noEnd, JournalState::cutShort, 2, 0},
        {"killed in the middle of a write", noEnd + "r 3 4 abc", JournalState::cutShort, 2, 0},
        {"killed before the first record", noEnd.substr(0, noEnd.find('\n') + 1), JournalState::cutShort, 0, 0},
        {"a changed bit", flipped, JournalState::damaged, 0, 3},
        {"a line after the end", whole + JournalEndLine({}), JournalState::damaged, 0, 5},
        {"not a journal", "hello\n", JournalState::damaged, 0, 1},
        {"empty", "", JournalState::damaged, 0, 1},
        {"only a partial header", whole.substr(0, 20), JournalState::damaged, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        JournalReading reading = ParseJournal(c.text);
        EXPECT_EQ(reading.state, c.state);
        if (c.state == JournalState::damaged) {
            EXPECT_EQ(reading.damagedLine, c.damagedLine);
        } else {
            EXPECT_EQ(reading.journal.records.size(), c.records);
            EXPECT_FALSE(reading.journal.end.has_value());
        }
    }
}

class JournalShelfTest : public ::testing::Test {
protected:
    // A pass of the folder, started at the time given, that renamed `renamed` files.
    void AddPass(const std::string& folder, std::int64_t started, std::int32_t renamed) {
        JournalShelf shelf(testing::EngineName(state.path()));
        JournalWriter writer;
        ASSERT_TRUE(shelf.Start(writer, {started, folder, {"delete", "x"}}));
        writer.Plan(7, "a", "b");
        shelf.Finish(writer, folder, {false, renamed, 0, 0});
    }

    TempFolder state;
};

TEST_F(JournalShelfTest, PassesOfAFolderComeNewestFirstAndOnlyTheNewestAreKept) {
    JournalShelf shelf(testing::EngineName(state.path()));
    const std::int64_t now = MicrosecondsNow();
    const std::int64_t day = std::int64_t{24} * 3600 * 1'000'000;
    AddPass("/other", now - 100 * day, 1);  // beyond the time kept: removed by the next start
    AddPass("/other", now - 2 * day, 1);
    for (std::int64_t i = 0; i < 25; ++i) AddPass("/photos", now - 50 * day + i * day, 1);
    AddPass("/photos", now, 0);  // renamed nothing: nothing to undo, no journal

    std::vector<KeptPass> photos = shelf.PassesIn("/photos");
    ASSERT_EQ(photos.size(), JournalShelf::kPassesPerFolder);
    EXPECT_EQ(photos.front().header.started, now - 50 * day + 24 * day);
    EXPECT_EQ(photos.back().header.started, now - 50 * day + 5 * day);
    ASSERT_TRUE(photos.front().end.has_value());
    EXPECT_EQ(photos.front().end->renamed, 1);
    EXPECT_FALSE(photos.front().running);
    std::vector<KeptPass> other = shelf.PassesIn("/other");
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other.front().header.started, now - 2 * day);
}

TEST_F(JournalShelfTest, AJournalStillBeingWrittenIsKnownAsSuchAndNeverRemoved) {
    JournalShelf shelf(testing::EngineName(state.path()));
    JournalWriter running;
    const std::int64_t now = MicrosecondsNow();
    ASSERT_TRUE(shelf.Start(running, {now - 1000, "/photos", {"delete", "x"}}));
    running.Plan(7, "a", "b");
    running.Commit();
    shelf.Prune("/photos", 0, now);

    std::vector<KeptPass> passes = shelf.PassesIn("/photos");
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_TRUE(passes.front().running);
    EXPECT_FALSE(passes.front().end.has_value());
    std::string text;
    ASSERT_TRUE(platform::ReadFileStart(passes.front().path, 1 << 20, text));
    JournalReading reading = ParseJournal(text);
    EXPECT_EQ(reading.state, JournalState::cutShort);
    EXPECT_EQ(reading.journal.records.size(), 1u);

    running.Finish({false, 1, 0, 0});
    EXPECT_FALSE(shelf.PassesIn("/photos").front().running);
}

TEST(Undo, EachRenameIsJudgedByWhatTheDiskHoldsNow) {
    TempFolder folder;
    const std::u16string path = folder.FolderPath();
    auto id = [&path](std::u16string_view name) { return platform::ReadFileStamp(path + std::u16string(name)).id; };
    folder.AddFile(u"kept", "1");      // renamed by the pass, as it was left
    folder.AddFile(u"edited", "2");    // renamed, then written to
    folder.AddFile(u"original", "3");  // its rename failed: still under its old name
    folder.AddFile(u"taken", "4");     // what the failed rename met
    folder.AddFile(u"z", "y");         // renamed y to z, then x to y, where the journal knows no numbers
    folder.AddFile(u"y", "x");
    Journal journal;
    journal.header.started = MicrosecondsNow();
    journal.records = {
        {id(u"kept"), "was-kept", "kept"}, {id(u"edited"), "was-edited", "edited"},
        {id(u"original"), "original", "taken"}, {12345, "was-removed", "removed"},
        {0, "y", "z"}, {0, "x", "y"},
    };
    // A write after the pass began; the file system's clock may lag the program's.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    folder.AddFile(u"edited", "22");

    UndoPlan plan = PlanUndo(path, journal);
    std::vector<std::string> planned;
    for (const PlannedRename& rename : plan.renames) {
        planned.push_back(rename.oldName + (rename.changed ? " changed" : " -> " + rename.newName));
    }
    // The pass's last rename first; the failed one was none of its doing.
    EXPECT_EQ(planned, (std::vector<std::string>{"y -> x", "z -> y", "removed changed", "edited changed",
                                                 "kept -> was-kept"}));
}

}  // namespace
}  // namespace quillmark::cli
