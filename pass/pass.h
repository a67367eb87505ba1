// The pass: every file of a listing renamed by the rules in list order, never
// replacing anything, one outcome each handed to a sink as it comes. The window,
// quillmark-cli and the undo all rename through it; a front end implements the sink
// and says in its own words what became of each file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/rename_rules.h"
#include "pass/listing.h"
#include "platform/file_error.h"

namespace quillmark {

// Why a pass stopped before its last file: a stop was asked for (Ctrl+C, the stop
// button), or a rename failed for a cause that every file of the folder would meet
// (platform::FailureEndsPass), reported with that file.
enum class StopReason { requested, folderFailed };

// changed: an undo found the file no longer as the pass left it (renamed, removed or
// changed since) and left it alone.
enum class FileStatus { renamed, unchanged, failed, changed };

class JournalWriter;

// Receives one outcome per file, in pass order: the file's place, its old and new
// name as the bytes they have (or would have) on disk, and for a failure its cause.
// The front end builds its own words from the cause and the file's path.
class PassSink {
public:
    virtual ~PassSink() = default;
    virtual void File(std::int32_t place, std::int32_t count, std::string_view oldName, std::string_view newName,
                      FileStatus status, platform::FileErrorCause cause) = 0;
    // Asked between two files: whether the front end wants the pass stopped there.
    virtual bool StopWanted() const { return false; }
    // The pass stopped before the file at place; the rest are untouched.
    virtual void Stopped(std::int32_t /*place*/, std::int32_t /*count*/, StopReason /*reason*/) {}
};

// What a pass came to: its files by outcome (failed counts the changed ones too), and
// whether it stopped before its last file.
struct PassCounts {
    std::int32_t renamed = 0;
    std::int32_t unchanged = 0;
    std::int32_t failed = 0;
    bool stopped = false;
};

// The real pass over the files of a listing. Between two files it stops when a stop
// was requested (pass/interruption.h) or the sink wants it, and after a failure that
// every file of the folder would meet. With a journal, every rename is journalled
// before it is made.
PassCounts RunPass(const std::u16string& folderPath, const PassNames& names, const RenameParams& params,
                   PassSink& sink, JournalWriter* journal = nullptr);

// One rename of a pass, as planned.
struct PlannedRename {
    std::string oldName;  // bytes on disk
    std::string newName;
    std::uint64_t fileId = 0;  // for the journal; 0 when unknown
    bool changed = false;  // not to be made: the file is not as the journal has it (an undo)
};

// Makes planned renames in batches that grow: the renames of a batch reach the
// journal, in writes of many records each, and the journal reaches the disk, in one
// sync, before the first of them is made, so that journalling costs the pass little
// and neither a kill nor a power cut can leave a rename unjournalled. Once the last
// batch is made, the folder is synced, so that the renames of a pass that has ended
// are on the disk.
class RenameBatches {
public:
    RenameBatches(const std::u16string& folderPath, std::int32_t count, PassSink& sink, JournalWriter* journal);
    ~RenameBatches();

    // Plans the next rename; false once the pass has stopped on request.
    bool Add(PlannedRename&& rename);
    // Makes what is planned and puts the folder's renames on the disk. A pass that
    // stopped has the sink hear Stopped with the place of the first file left.
    PassCounts Finish();

    // The outcomes so far.
    const PassCounts& counts() const { return m_counts; }

private:
    bool Flush();

    // A rename of the batch: its old and new name one after the other in m_batchNames,
    // which a batch keeps to a few megabytes.
    struct Planned {
        std::uint32_t at = 0;
        std::uint32_t oldSize = 0;
        std::uint32_t newSize = 0;
        bool changed = false;
        bool journalled = false;  // the journal holds a record of it
    };

    std::unique_ptr<platform::FileRenamer> m_renamer;
    const std::u16string m_folderPath;
    std::int32_t m_count;
    PassSink& m_sink;
    JournalWriter* m_journal;
    std::vector<Planned> m_batch;
    std::string m_batchNames;
    std::int32_t m_place = 0;
    PassCounts m_counts;
    StopReason m_stopReason = StopReason::requested;
    std::u16string m_oldPath;
    std::u16string m_newPath;
    std::size_t m_batchLimit;  // how many renames the batch being planned takes
};

}  // namespace quillmark
