// The journal's files: one per pass, in the user's state folder, named after the
// time the pass started and the folder it renamed in, written to disk ahead of its
// renames (the text is pass/journal_format.h); and the shelf of journals, which
// `undo` and `history` read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pass/journal_format.h"
#include "platform/state_files.h"

namespace quillmark {

// Writes the journal of one pass.
class JournalWriter {
public:
    // Creates the journal file in the folder of journals; false when it cannot.
    bool Begin(const std::u16string& journalFolder, const JournalHeader& header);

    // Adds a rename to the next batch. Its record is written with others, a few tens
    // of kilobytes at a time, and is sure to be on the disk only after Commit.
    void Plan(std::uint64_t fileId, std::string_view oldName, std::string_view newName);

    // What became of the next planned rename, in plan order; written with the next
    // Commit or at Finish.
    void Outcome(RecordOutcome outcome);

    // Writes the outcomes known and what is left of the batch planned so far, and
    // when the batch holds records puts them on the disk, in one sync (the first time
    // with the journal's entry in its folder); call before making any rename of the
    // batch.
    void Commit();

    // Writes the end line, puts it on the disk and closes the journal. A pass that
    // renamed nothing leaves nothing to undo, and its journal is removed.
    void Finish(const JournalEnd& end);

    bool active() const { return m_file.open(); }
    // Whether a write failed: the renames after it are not all journalled.
    bool writeFailed() const { return m_writeFailed; }
    const std::u16string& path() const { return m_path; }

private:
    platform::HeldFile m_file;
    std::u16string m_path;
    std::u16string m_folder;  // the folder of journals that holds it
    JournalLines m_pending;
    std::string m_outcomes;  // those not written yet
    std::size_t m_outcomesWritten = 0;
    bool m_planned = false;      // records written since the last sync
    bool m_entrySynced = false;  // its entry in the folder of journals is on the disk
    bool m_writeFailed = false;
};

// A journal on the shelf: its file, header and, when it has one, its end.
struct KeptPass {
    std::u16string path;
    std::u16string fileName;
    JournalHeader header;
    std::optional<JournalEnd> end;
    bool running = false;  // its pass still writes it
    bool damaged = false;  // its header cannot be read: found by its file name, which names the folder
    bool laterUnjournalled = false;  // a later pass in the folder ran without a journal of its own
    std::uint32_t folderKey = 0;     // of a damaged journal: the key of the folder its name gives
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

    // Checks the state folder, and with create makes it where it is missing.
    platform::StateFolderCheck Check(bool create) const;

    // Starts the journal of a new pass; false when the state folder cannot be trusted
    // or the journal cannot be created. When the journal cannot be created, or its
    // header cannot be written, what is left on the shelf keeps an undo from taking
    // back an older pass of the folder: an empty journal whose name gives the folder,
    // or else the newest older journal of the folder marked as followed by a pass
    // without a journal.
    bool Start(JournalWriter& writer, const JournalHeader& header) const;

    // Ends the journal of a pass (JournalWriter::Finish), then makes room on the shelf.
    void Finish(JournalWriter& writer, std::string_view folder, const JournalEnd& end) const;

private:
    std::vector<KeptPass> AllPasses() const;
    std::u16string m_folder;
};

// Microseconds since 1970, UTC.
std::int64_t MicrosecondsNow();

// A journal's time as the user reads it: local time to the second, "2025-01-31
// 14:05:09" ("?" where the system cannot say).
std::string LocalTime(std::int64_t microseconds);

}  // namespace quillmark
