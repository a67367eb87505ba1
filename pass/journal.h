// The journal of quillmark-cli's passes: what each real pass set out to do, written
// to disk ahead of its renames, so that `undo` can take a pass back and `history`
// can list the passes kept.
//
// One file per pass, in the user's state folder, named after the time the pass
// started. The file is text, a record per line; each line ends with the CRC-32 of
// what comes before it on the line, in eight hex digits, so that a damaged line is
// known as one. Fields are separated by one space; a name or a text keeps its bytes
// exactly, with the bytes up to space, "%" and DEL written as %XX:
//
//   quillmark-journal 1 <started: microseconds since 1970, UTC> <folder> <command word>... <crc>
//   r <file id> <old name> <new name> <crc>     (one per rename, in pass order)
//   end <done|stopped> <renamed> <unchanged> <failed> <crc>
//
// The records of a batch of renames reach the disk before the first of them is
// made, so that a pass killed at any moment leaves a journal that covers every
// rename it made. A record holds the number by which the file system knows the
// file (its inode, as the folder's listing gives it; 0 where that number cannot be
// trusted to stay the file's): no file is looked at for the journal, which would
// cost a pass almost as much as its renames. Which renames were made, and whether a
// file is still as the pass left it, the disk tells at the undo: see pass/undo.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/state_files.h"

namespace quillmark {

struct JournalHeader {
    std::int64_t started = 0;           // microseconds since 1970, UTC
    std::string folder;                 // the folder's full path, as platform::EncodeName gives it
    std::vector<std::string> command;   // the mode word and its texts, or "undo" and what it undid
};

struct JournalRecord {
    std::uint64_t fileId = 0;  // 0: unknown
    std::string oldName;
    std::string newName;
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
// off) is left out, and the journal is cut short.
JournalReading ParseJournal(std::string_view text);

// Reads only the header line at the start of a journal; none when it is not one.
std::optional<JournalHeader> ParseJournalHeader(std::string_view start);

// The end line, found in the last bytes of a journal; none when there is none.
std::optional<JournalEnd> ParseJournalEnd(std::string_view tail);

// Lines in the journal's form, for the writer and for tests.
std::string JournalHeaderLine(const JournalHeader& header);
void AppendJournalRecord(std::string& out, std::uint64_t fileId, std::string_view oldName, std::string_view newName);
std::string JournalEndLine(const JournalEnd& end);

// Writes the journal of one pass.
class JournalWriter {
public:
    // Creates the journal file in the folder of journals; false when it cannot.
    bool Begin(const std::u16string& journalFolder, const JournalHeader& header);

    // Adds a rename to the next batch. Nothing reaches the disk until Commit.
    void Plan(std::uint64_t fileId, std::string_view oldName, std::string_view newName);

    // Writes the batch planned so far; call before making any rename of it.
    void Commit();

    // Writes the end line and closes the journal. A pass that renamed nothing leaves
    // nothing to undo, and its journal is removed.
    void Finish(const JournalEnd& end);

    bool active() const { return m_file.open(); }
    // Whether a write failed: the renames after it are not all journalled.
    bool writeFailed() const { return m_writeFailed; }
    const std::u16string& path() const { return m_path; }

private:
    platform::HeldFile m_file;
    std::u16string m_path;
    std::string m_pending;
    bool m_writeFailed = false;
};

// A journal on the shelf: its file, header and, when it has one, its end.
struct KeptPass {
    std::u16string path;
    std::u16string fileName;
    JournalHeader header;
    std::optional<JournalEnd> end;
    bool running = false;  // its pass still writes it
};

// The journals in the user's state folder.
class JournalShelf {
public:
    // How many passes of a folder are kept, and for how long.
    static constexpr std::size_t kPassesPerFolder = 20;
    static constexpr std::int64_t kKeptForMicroseconds = std::int64_t{90} * 24 * 3600 * 1'000'000;

    // The shelf in the program's state folder (platform::ProgramStateFolder).
    static JournalShelf ForUser();
    explicit JournalShelf(std::u16string folder) : m_folder(std::move(folder)) {}

    const std::u16string& folder() const { return m_folder; }
    bool known() const { return !m_folder.empty(); }

    // The passes kept for one folder (its full path's bytes), newest first.
    std::vector<KeptPass> PassesIn(std::string_view folder) const;

    // Removes the journals older than the time kept, and those of the folder beyond
    // the newest `keep`. A journal that a pass still writes is never removed.
    void Prune(std::string_view folder, std::size_t keep, std::int64_t now) const;

    // Starts the journal of a new pass.
    bool Start(JournalWriter& writer, const JournalHeader& header) const;

    // Ends the journal of a pass (JournalWriter::Finish), then makes room on the shelf.
    void Finish(JournalWriter& writer, std::string_view folder, const JournalEnd& end) const;

private:
    std::vector<KeptPass> AllPasses() const;
    std::u16string m_folder;
};

// Microseconds since 1970, UTC.
std::int64_t MicrosecondsNow();

}  // namespace quillmark
