// The journal of passes: its text read back whatever a name holds or a kill cut
// off, the shelf's choice of passes and what it keeps, and an undo planned by what
// the disk holds now.
#include "pass/journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <chrono>
#include <fstream>
#include <thread>
#include <cstdio>

#include "pass/preview.h"
#include "pass/undo.h"
#include "platform/file_system.h"
#include "tests/support/temp_folder.h"

namespace quillmark {
namespace {

using testing::TempFolder;

std::string SampleJournal(bool withEnd) {
    JournalLines lines;
    lines.Header({1'765'000'000'000'000, "/data/照片 100%", "fs:12", {"replace", "IMG_", "a b"}});
    lines.Record(18'446'744'073'709'551'615u, "IMG_1.jpg", "a b1.jpg");
    // Every byte that could end a field or a line, and one that is not UTF-8.
    lines.Record(0, std::string("x\n\t\r %\x7f\xff", 8), "y");
    if (withEnd) {
        lines.Outcomes(0, "rf");
        lines.End({false, 1, 1, 1});
    }
    return lines.Take();
}

// A journal's lines, one a string, without their line ends.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

TEST(Journal, ReadsBackWhatWasWrittenWhateverTheNamesHold) {
    JournalReading reading = ParseJournal(SampleJournal(true));
    ASSERT_EQ(reading.state, JournalState::whole);
    const Journal& journal = reading.journal;
    EXPECT_EQ(journal.header.started, 1'765'000'000'000'000);
    EXPECT_EQ(journal.header.folder, "/data/照片 100%");
    EXPECT_EQ(journal.header.folderId, "fs:12");
    EXPECT_EQ(journal.header.program, "cli");
    EXPECT_EQ(journal.header.command, (std::vector<std::string>{"replace", "IMG_", "a b"}));
    ASSERT_EQ(journal.records.size(), 2u);
    EXPECT_EQ(journal.records[0].fileId, 18'446'744'073'709'551'615u);
    EXPECT_EQ(journal.records[0].newName, "a b1.jpg");
    EXPECT_EQ(journal.records[0].outcome, RecordOutcome::renamed);
    EXPECT_EQ(journal.records[1].oldName, std::string("x\n\t\r %\x7f\xff", 8));
    EXPECT_EQ(journal.records[1].fileId, 0u);
    EXPECT_EQ(journal.records[1].outcome, RecordOutcome::failed);
    ASSERT_TRUE(journal.end.has_value());
    EXPECT_EQ(journal.end->renamed, 1);
    EXPECT_FALSE(journal.end->stopped);

    EXPECT_EQ(ParseJournalHeader(SampleJournal(false))->folder, "/data/照片 100%");
    EXPECT_EQ(ParseJournalEnd(SampleJournal(true))->unchanged, 1);
    EXPECT_FALSE(ParseJournalEnd(SampleJournal(false)).has_value());
}

// A line sealed on its own, as version 1 wrote every line and as another program could.
std::string Sealed(std::string body) {
    static const auto crc = [](std::string_view bytes) {
        std::uint32_t value = 0xFFFFFFFFu;
        for (unsigned char byte : bytes) {
            value ^= byte;
            for (int bit = 0; bit < 8; ++bit) value = (value & 1) != 0 ? 0xEDB88320u ^ (value >> 1) : value >> 1;
        }
        return value ^ 0xFFFFFFFFu;
    };
    char hex[10];
    std::snprintf(hex, sizeof hex, " %08x", crc(body));
    return body + hex;
}

TEST(Journal, AJournalCutShortIsSoundButADamagedOneIsRefused) {
    const std::string whole = SampleJournal(true);
    const std::string noEnd = SampleJournal(false);
    const std::vector<std::string> lines = Lines(whole);  // header, two records, outcomes, end
    ASSERT_EQ(lines.size(), 5u);
    std::string flipped = whole;
    flipped[whole.find(lines[2]) + 4] ^= 0x01;  // one bit of the second record
    // Three records and their outcomes, for a record taken out of the middle.
    JournalLines three;
    three.Header({1'765'000'000'000'000, "/data", "", {"delete", "x"}});
    three.Record(1, "ax", "a");
    three.Record(2, "bx", "b");
    three.Record(3, "cx", "c");
    three.Outcomes(0, "rr");
    const std::vector<std::string> threeLines = Lines(three.Take());
    // Journals that another program could write, every line sealed right: names
    // that lead out of the folder, numbers out of range, counts that disagree.
    auto planted = [](std::string header, std::vector<std::string> rest) {
        std::string text = Sealed(std::move(header)) + "\n";
        for (std::string& line : rest) text += Sealed(std::move(line)) + "\n";
        return text;
    };
    const std::string v1Header = "quillmark-journal 1 1765000000000000 /data delete x";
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
        {"version 1, cut short", planted(v1Header, {"r 5 a b"}), JournalState::cutShort, 1, 0},
        {"version 1, whole", planted(v1Header, {"r 5 a b", "end done 1 0 0"}), JournalState::whole, 1, 0},
        {"a changed bit", flipped, JournalState::damaged, 0, 3},
        {"a line after the end", whole + lines.back() + "\n", JournalState::damaged, 0, 6},
        {"a cut-off line after the end", whole + "r 3", JournalState::damaged, 0, 6},
        {"a record taken out", Joined({lines[0], lines[2], lines[3], lines[4]}), JournalState::damaged, 0, 2},
        {"a record taken out of a journal cut short", Joined({threeLines[0], threeLines[1], threeLines[3]}),
         JournalState::damaged, 0, 3},
        {"the outcomes taken out", Joined({lines[0], lines[1], lines[2], lines[4]}), JournalState::damaged, 0, 4},
        {"two records swapped", Joined({lines[0], lines[2], lines[1], lines[3], lines[4]}), JournalState::damaged, 0,
         2},
        {"not a journal", "hello\n", JournalState::damaged, 0, 1},
        {"empty", "", JournalState::damaged, 0, 1},
        {"only a partial header", whole.substr(0, 20), JournalState::damaged, 0, 1},
        {"a name with a slash", planted(v1Header, {"r 5 a ../victim/a"}), JournalState::damaged, 0, 2},
        {"a name that is ..", planted(v1Header, {"r 5 .. b"}), JournalState::damaged, 0, 2},
        {"a name that is .", planted(v1Header, {"r 5 a ."}), JournalState::damaged, 0, 2},
        {"a name with a zero byte", planted(v1Header, {"r 5 a%00b c"}), JournalState::damaged, 0, 2},
        {"an empty name", planted(v1Header, {"r 5  c"}), JournalState::damaged, 0, 2},
        {"a start past any clock", planted("quillmark-journal 1 17650000000000000615 /data delete x", {}),
         JournalState::damaged, 0, 1},
        {"a start beyond 64 bits", planted("quillmark-journal 1 99999999999999999999 /data delete x", {}),
         JournalState::damaged, 0, 1},
        {"a negative start", planted("quillmark-journal 1 -5 /data delete x", {}), JournalState::damaged, 0, 1},
        {"a file number beyond 64 bits", planted(v1Header, {"r 18446744073709551616 a b"}), JournalState::damaged, 0,
         2},
        {"a negative count", planted(v1Header, {"r 5 a b", "end done -1 0 0"}), JournalState::damaged, 0, 3},
        {"more renamed than records", planted(v1Header, {"r 5 a b", "end done 2 0 0"}), JournalState::damaged, 0, 3},
        {"counts past 32 bits together",
         planted(v1Header, {"r 5 a b", "end done 1 2147483647 0"}), JournalState::damaged, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        JournalReading reading = ParseJournal(c.text);
        EXPECT_EQ(reading.state, c.state);
        if (c.state == JournalState::damaged) {
            EXPECT_EQ(reading.damagedLine, c.damagedLine);
        } else {
            EXPECT_EQ(reading.journal.records.size(), c.records);
            EXPECT_EQ(reading.journal.end.has_value(), c.state == JournalState::whole);
        }
    }
}

// The end line's counts must agree with the outcomes of the records.
TEST(Journal, TheEndLineMustAgreeWithTheOutcomes) {
    struct Case {
        const char* label;
        std::string outcomes;
        JournalEnd end;
        bool sound;
    };
    const Case cases[] = {
        {"as written", "rf", {false, 1, 0, 1}, true},
        {"a failure that is no record's (an undo's changed file)", "rf", {false, 1, 0, 2}, true},
        {"a rename that is no record's (a new name that is no single name)", "rf", {false, 2, 0, 1}, true},
        {"fewer renamed", "rf", {false, 0, 0, 2}, false},
        {"fewer failed", "rf", {false, 1, 0, 0}, false},
        {"a record not tried in a pass that was not stopped", "rs", {false, 1, 0, 0}, false},
        {"a record not tried in a pass that was stopped", "rs", {true, 1, 0, 0}, true},
        {"a record without its outcome", "r", {false, 1, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        JournalLines lines;
        lines.Header({1'765'000'000'000'000, "/data", "", {"delete", "x"}});
        lines.Record(1, "ax", "a");
        lines.Record(2, "bx", "b");
        lines.Outcomes(0, c.outcomes);
        lines.End(c.end);
        EXPECT_EQ(ParseJournal(lines.Take()).state, c.sound ? JournalState::whole : JournalState::damaged);
    }
}

class JournalShelfTest : public ::testing::Test {
protected:
    // A pass of the folder, started at the time given, that renamed `renamed` files.
    void AddPass(const std::string& folder, std::int64_t started, std::int32_t renamed) {
        JournalShelf shelf(testing::EngineName(state.path()));
        JournalWriter writer;
        ASSERT_TRUE(shelf.Start(writer, {started, folder, "", {"delete", "x"}}));
        writer.Plan(7, "a", "b");
        writer.Outcome(renamed > 0 ? RecordOutcome::renamed : RecordOutcome::failed);
        shelf.Finish(writer, folder, {false, renamed, 0, renamed > 0 ? 0 : 1});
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
    ASSERT_TRUE(shelf.Start(running, {now - 1000, "/photos", "", {"delete", "x"}}));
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

    running.Outcome(RecordOutcome::renamed);
    running.Finish({false, 1, 0, 0});
    EXPECT_FALSE(shelf.PassesIn("/photos").front().running);
    std::string whole;
    ASSERT_TRUE(platform::ReadFileStart(passes.front().path, 1 << 20, whole));
    EXPECT_EQ(ParseJournal(whole).state, JournalState::whole);
}

// A journal whose header is damaged, or was never written (a full disk), still
// belongs to its folder and is its newest pass: never skipped for an older one.
TEST_F(JournalShelfTest, AJournalWithoutASoundHeaderIsStillTheFoldersNewest) {
    JournalShelf shelf(testing::EngineName(state.path()));
    const std::int64_t now = MicrosecondsNow();
    AddPass("/photos", now - 2000, 1);
    AddPass("/other", now - 1000, 1);
    struct Case {
        const char* label;
        std::string firstBytes;  // what the newest journal of /photos holds instead of its header
    };
    const Case cases[] = {
        {"nothing: the header was never written", ""},
        {"a damaged first line", "quillmark-journal 2 1765 /photos - delete x 00000000\n"},
        {"half a header", "quillmark-jour"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        JournalWriter writer;
        ASSERT_TRUE(shelf.Start(writer, {now, "/photos", "", {"delete", "x"}}));
        writer.Plan(7, "a", "b");
        writer.Outcome(RecordOutcome::renamed);
        writer.Finish({false, 1, 0, 0});
        std::ofstream(testing::NativePath(writer.path()), std::ios::binary | std::ios::trunc) << c.firstBytes;

        std::vector<KeptPass> passes = shelf.PassesIn("/photos");
        ASSERT_EQ(passes.size(), 2u);
        EXPECT_TRUE(passes.front().damaged);
        EXPECT_EQ(passes.front().header.started, now);
        EXPECT_FALSE(passes.back().damaged);
        EXPECT_EQ(shelf.PassesIn("/other").size(), 1u);  // another folder's name
        platform::RemoveFile(writer.path());
    }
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

// Keeps the outcome of each file, as "old -> new: status".
class OutcomeSink : public PassSink {
public:
    void File(std::int32_t, std::int32_t, std::string_view oldName, std::string_view newName, FileStatus status,
              platform::FileErrorCause) override {
        outcomes.push_back(std::string(oldName) + " -> " + std::string(newName) +
                           (status == FileStatus::renamed ? ": renamed" : ": not renamed"));
    }
    std::vector<std::string> outcomes;
};

// Where the no-replace flag is refused, a pass reserves each new name with an empty
// file before renaming onto it, and a kill between the two leaves that file. Here
// the pass renamed b to c, then was killed after reserving b for a: the undo must
// take the reservation away to put c back under b, and only a reservation that the
// journal proves the pass's (the outcome unknown, a still under its old name, b an
// empty file made since the pass began) is the undo's to remove.
TEST(Undo, AReservationThatAKillLeftIsRemovedWhereTheJournalProvesItThePasss) {
    struct Case {
        const char* label;
        std::string underB;
        bool madeBeforeThePass;
        RecordOutcome outcome;
        bool removed;
    };
    const Case cases[] = {
        {"an empty file made since the pass began", "", false, RecordOutcome::unknown, true},
        {"a file with content", "mine", false, RecordOutcome::unknown, false},
        {"an empty file older than the pass", "", true, RecordOutcome::unknown, false},
        {"the rename said to have failed", "", false, RecordOutcome::failed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        const std::u16string path = folder.FolderPath();
        folder.AddFile(u"a", "A");
        folder.AddFile(u"c", "B");
        Journal journal;
        journal.header.started = MicrosecondsNow();
        journal.records = {{0, "b", "c", RecordOutcome::renamed}, {0, "a", "b", c.outcome}};
        // The file system's clock may lag the program's.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        folder.AddFile(u"b", c.underB);
        if (c.madeBeforeThePass) {
            std::filesystem::last_write_time(folder.path() / "b",
                                             std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
        }

        UndoPlan plan = PlanUndo(path, journal);
        EXPECT_EQ(plan.reservations.size(), c.removed ? 1u : 0u);
        // The undo foreseen as it will go.
        FolderListing snapshot;
        ASSERT_TRUE(ListFolder(path, snapshot, platform::Leftovers::foresee));
        OutcomeSink foreseen;
        PreviewUndo(path, snapshot, plan, foreseen);
        OutcomeSink made;
        RunUndo(path, std::move(plan), made, nullptr);
        EXPECT_EQ(made.outcomes, std::vector<std::string>{c.removed ? "c -> b: renamed" : "c -> b: not renamed"});
        EXPECT_EQ(foreseen.outcomes, made.outcomes);
        if (c.removed) {
            EXPECT_EQ(folder.Entries(), (std::vector<std::u16string>{u"a", u"b"}));
            EXPECT_EQ(folder.Read(u"b"), "B");
        } else {
            EXPECT_EQ(folder.Entries(), (std::vector<std::u16string>{u"a", u"b", u"c"}));
            EXPECT_EQ(folder.Read(u"b"), c.underB);
        }
        EXPECT_EQ(folder.Read(u"a"), "A");
    }
}

}  // namespace
}  // namespace quillmark
