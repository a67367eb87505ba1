// The journal's text format: what each real pass set out to do, a record per line,
// written ahead of its renames, so that an undo can take the pass back. Only text
// here; the files and the shelf that holds them are pass/journal.h.
//
// Each line ends with the CRC-32 of what comes before it on the line, in eight hex digits,
// taken on from the checksum of the line before it (the header's starts afresh), so
// that a damaged line, and a line taken out or put in, is known. Fields are
// separated by one space; a name or a text keeps its bytes exactly, with the bytes up
// to space, "%" and DEL written as %XX:
//
//   quillmark-journal 2 <started: microseconds since 1970, UTC> <program> <folder> <folder id or -> <command word>... <crc>
//   r <file id> <old name> <new name> <crc>     (one per rename, in pass order)
//   o <first> <outcome of each record from the first on: r renamed, f failed, s not tried> <crc>
//   end <done|stopped> <renamed> <unchanged> <failed> <crc of the line before> <crc>
//
// The records of a batch of renames reach the disk (written and synced, and the
// journal's entry in its folder with them) before the first of them is made, so
// that a pass killed at any moment, or cut off by a power cut, leaves a journal that
// covers every rename it made; their outcomes follow with the last of the next
// batch's records, in the same write, so the journal of a killed pass lacks the
// outcomes of its last batch at most. The end line is synced before the pass
// reports its end. The end line's own checksum starts afresh (it names the checksum
// of the line before it instead), so that it can be read from the end of the file
// alone. A record
// holds the number by which the file system knows the file (its inode, as the
// folder's listing gives it; 0 where that number cannot be trusted to stay the
// file's): no file is looked at for the journal, which would cost a pass almost as
// much as its renames. Whether a file is still as the pass left it, the disk tells at
// the undo: see pass/undo.h.
//
// Journals of version 1 (no folder id, no outcomes, each line's checksum its own)
// are still read.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

struct JournalHeader {
    std::int64_t started = 0;           // microseconds since 1970, UTC
    std::string folder;                 // the folder's full path, as platform::EncodeName gives it
    std::string folderId;               // platform::LastingFolderId of the folder; empty when it has none
    std::vector<std::string> command;   // the mode word and its texts, or "undo" and what it undid
    std::string program = "cli";        // the program that made the pass: one word ("cli", "window")
};

// What became of a journalled rename, as the pass wrote it down after trying it.
enum class RecordOutcome : char {
    unknown = 0,     // not written down: the pass was killed first (or the journal is of version 1)
    renamed = 'r',
    failed = 'f',
    notTried = 's',  // the pass stopped on request before it
};

struct JournalRecord {
    std::uint64_t fileId = 0;  // 0: unknown
    std::string oldName;       // both single names of the folder (platform::IsSingleName)
    std::string newName;
    RecordOutcome outcome = RecordOutcome::unknown;
};

struct JournalEnd {
    bool stopped = false;  // stopped on request (Ctrl+C, a signal) before the last file
    std::int32_t renamed = 0;
    std::int32_t unchanged = 0;
    std::int32_t failed = 0;
};

struct Journal {
    JournalHeader header;
    std::vector<JournalRecord> records;
    std::optional<JournalEnd> end;  // none: the pass was killed, or still runs
};

// What reading a journal found.
enum class JournalState {
    whole,     // ends with its end line
    cutShort,  // no end line: a pass killed on the way (or one still running); what is there is sound
    damaged,   // a line that is not what this program writes: nothing in it can be vouched for
};

struct JournalReading {
    JournalState state = JournalState::damaged;
    std::size_t damagedLine = 0;  // the first bad line, from 1, when damaged
    Journal journal;
};

// Reads a journal's text. A last line without its line end (the write a kill cut
// off) is left out, and the journal is cut short. Every number is checked to lie in
// its range, every name to be a single name, and the end line's counts against the
// outcomes of the records: a journal that fails is damaged.
JournalReading ParseJournal(std::string_view text);

// Reads only the header line at the start of a journal; none when it is not one.
std::optional<JournalHeader> ParseJournalHeader(std::string_view start);

// The end line, found in the last bytes of a journal; none when there is none.
std::optional<JournalEnd> ParseJournalEnd(std::string_view tail);

// The latest start that a journal may give: far enough ahead for any clock, near
// enough that the start in nanoseconds fits in 64 bits.
inline constexpr std::int64_t kLatestJournalStart = std::int64_t{7'258'118'400} * 1'000'000;  // 2200-01-01

// Eight lower-case hex digits, as the journal writes a checksum; none otherwise.
std::optional<std::uint32_t> ParseHexWord(std::string_view field);

// Lines in the journal's form, each sealed with its checksum taken on from the line
// before: for the writer and for tests.
class JournalLines {
public:
    void Header(const JournalHeader& header);
    void Record(std::uint64_t fileId, std::string_view oldName, std::string_view newName);
    void Outcomes(std::size_t first, std::string_view outcomes);
    void End(const JournalEnd& end);
    // The lines made since the last Take, which the next lines go on from.
    std::string Take() { return std::exchange(m_text, std::string()); }
    // Forgets the lines made so far, keeping the room they took, for the next ones.
    void Clear() { m_text.clear(); }
    const std::string& text() const { return m_text; }
    bool empty() const { return m_text.empty(); }

private:
    void Seal(std::size_t from, bool chained);
    std::string m_text;
    std::uint32_t m_chain = 0;
};

}  // namespace quillmark
