#include "pass/pass.h"

#include <algorithm>

#include "pass/interruption.h"
#include "pass/journal.h"
#include "platform/file_system.h"
#include "platform/state_files.h"

namespace quillmark {
namespace {

// Renames planned ahead of the journal's write and sync. Each sync makes the pass
// wait for the disk, so batches grow: the first is small, so that the first renames
// come soon, and each is twice the one before, up to the largest, so that a pass of
// a million files syncs its journal a few dozen times. A stop is looked for before
// each rename, whatever the batch.
constexpr std::size_t kFirstBatchFiles = 256;
constexpr std::size_t kLargestBatchFiles = 32768;
// A batch is kept as its names' bytes alone, so that the largest costs little more
// than its names; it also ends where its names reach this size, so that very long
// new names cannot make it large.
constexpr std::size_t kLargestBatchBytes = std::size_t{4} << 20;

}  // namespace

PassCounts RunPass(const std::u16string& folderPath, const PassNames& names, const RenameParams& params,
                   PassSink& sink, JournalWriter* journal) {
    RenameBatches batches(folderPath, names.size(), sink, journal);
    // The listing's numbers are the files' own for good where the file system keeps
    // its numbers across mounts and gives a file the same number in its folder's
    // listing as when asked for it (a FUSE driver may make numbers up for the
    // listing). One file tells the second.
    bool fileIdsHold = false;
    if (journal != nullptr && names.size() > 0 && platform::FileNumbersLast(folderPath)) {
        names.ForEach([&](std::string_view name, std::uint64_t fileId) {
            const platform::FileStamp stamp = platform::ReadFileStamp(folderPath + platform::DecodeName(name));
            fileIdsHold = stamp.found && stamp.id == fileId;
            return false;
        });
    }
    std::int32_t i = 0;
    names.ForEach([&](std::string_view oldBytes, std::uint64_t fileId) {
        PlannedRename rename;
        rename.oldName = oldBytes;
        rename.newName = platform::EncodeName(MakeNewName(params, platform::DecodeName(oldBytes), i));
        rename.fileId = fileIdsHold ? fileId : 0;
        ++i;
        return batches.Add(std::move(rename));
    });
    return batches.Finish();
}

RenameBatches::RenameBatches(const std::u16string& folderPath, std::int32_t count, PassSink& sink,
                             JournalWriter* journal)
    : m_renamer(std::make_unique<platform::FileRenamer>()),
      m_folderPath(folderPath),
      m_count(count),
      m_sink(sink),
      m_journal(journal != nullptr && journal->active() ? journal : nullptr),
      m_oldPath(folderPath),
      m_newPath(folderPath),
      m_batchLimit(kFirstBatchFiles) {}

RenameBatches::~RenameBatches() = default;

namespace {

// Whether the journal holds a record of the rename: one that a pass is to make,
// between two single names of the folder (the journal's reader takes no other: a
// new name that is empty, or leads into another folder, cannot be undone).
bool Journalled(const PlannedRename& rename) {
    return !rename.changed && rename.oldName != rename.newName && platform::IsSingleName(rename.oldName) &&
           platform::IsSingleName(rename.newName);
}

}  // namespace

bool RenameBatches::Add(PlannedRename&& rename) {
    if (m_counts.stopped) return false;
    Planned planned;
    planned.at = static_cast<std::uint32_t>(m_batchNames.size());
    planned.oldSize = static_cast<std::uint32_t>(rename.oldName.size());
    planned.newSize = static_cast<std::uint32_t>(rename.newName.size());
    planned.changed = rename.changed;
    planned.journalled = m_journal != nullptr && Journalled(rename);
    if (planned.journalled) m_journal->Plan(rename.fileId, rename.oldName, rename.newName);
    m_batchNames.append(rename.oldName).append(rename.newName);
    m_batch.push_back(planned);
    if (m_batch.size() < m_batchLimit && m_batchNames.size() < kLargestBatchBytes) return true;
    m_batchLimit = std::min(m_batchLimit * 2, kLargestBatchFiles);
    return Flush();
}

bool RenameBatches::Flush() {
    if (m_journal != nullptr) m_journal->Commit();
    const std::string_view names = m_batchNames;
    for (const Planned& rename : m_batch) {
        if (m_counts.stopped || StopRequested() || m_sink.StopWanted()) {
            // The records of the renames left are written down as never tried.
            m_counts.stopped = true;
            if (rename.journalled) m_journal->Outcome(RecordOutcome::notTried);
            continue;
        }
        const std::int32_t place = m_place++;
        const std::string_view oldName = names.substr(rename.at, rename.oldSize);
        const std::string_view newName = names.substr(rename.at + rename.oldSize, rename.newSize);
        if (rename.changed) {
            ++m_counts.failed;
            m_sink.File(place, m_count, oldName, newName, FileStatus::changed, platform::FileErrorCause::none);
            continue;
        }
        m_oldPath.resize(m_folderPath.size());
        m_oldPath.append(platform::DecodeName(oldName));
        m_newPath.resize(m_folderPath.size());
        m_newPath.append(platform::DecodeName(newName));
        const platform::RenameResult result = m_renamer->Rename(m_oldPath, m_newPath);
        if (rename.journalled) m_journal->Outcome(result.ok() ? RecordOutcome::renamed : RecordOutcome::failed);
        if (result.ok()) {
            const bool same = newName == oldName;
            ++(same ? m_counts.unchanged : m_counts.renamed);
            m_sink.File(place, m_count, oldName, newName, same ? FileStatus::unchanged : FileStatus::renamed,
                        platform::FileErrorCause::none);
        } else {
            ++m_counts.failed;
            m_sink.File(place, m_count, oldName, newName, FileStatus::failed, result.cause);
            // A read-only disk, a device gone, a folder the user may not write in:
            // every file left would fail alike, each with a report of its own.
            if (platform::FailureEndsPass(result) && !m_counts.stopped) {
                m_counts.stopped = true;
                m_stopReason = StopReason::folderFailed;
            }
        }
    }
    m_batch.clear();
    m_batchNames.clear();
    return !m_counts.stopped;
}

PassCounts RenameBatches::Finish() {
    Flush();
    // A pass that has ended has its renames on the disk: once it reports its end, a
    // power cut takes none of them back.
    if (m_counts.renamed > 0) platform::SyncFolder(m_folderPath);
    // Stopped means files left untried: a failure that ends the pass at its last file
    // leaves none.
    m_counts.stopped = m_place < m_count;
    if (m_counts.stopped) m_sink.Stopped(m_place, m_count, m_stopReason);
    return m_counts;
}

}  // namespace quillmark
