#include "pass/pass.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <stdexcept>

#include "pass/interruption.h"
#include "pass/journal.h"
#include "pass/pass_preview.h"
#include "engine/batch_run.h"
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

// Keeps the path of the last failure, which the pass describes in the user's language.
class FailureReport : public RenameReport {
public:
    void ReportProgress(std::int32_t, std::int32_t) override { path.clear(); }
    void ReportFailure(const std::u16string& failedPath, const std::u16string&) override { path = failedPath; }
    std::u16string path;
};

}  // namespace

PassNames::PassNames(const FileNameList& names) {
    for (const auto& name : names) Add(platform::EncodeName(name));
}

// A record is the name, a zero byte (names never hold one), and the file's number in
// seven bits a byte, low bits first, the high bit of each byte but the last set.
void PassNames::Add(std::string_view name, std::uint64_t fileId) {
    char number[10];
    std::size_t numberBytes = 0;
    do {
        number[numberBytes++] = static_cast<char>((fileId & 0x7F) | (fileId > 0x7F ? 0x80 : 0));
        fileId >>= 7;
    } while (fileId != 0);
    const std::size_t needed = name.size() + 1 + numberBytes;
    if (needed > kBlockBytes) throw std::length_error("a name longer than a block of names");
    if (m_blocks.empty() || kBlockBytes - m_blocks.back().used < needed) {
        if (m_blocks.size() >= (std::size_t{1} << (32 - kBlockShift))) throw std::length_error("too many names");
        m_blocks.push_back({std::make_unique_for_overwrite<char[]>(kBlockBytes), 0});
    }
    Block& block = m_blocks.back();
    const auto at = static_cast<std::uint32_t>((m_blocks.size() - 1) << kBlockShift) + block.used;
    // A name added after a sort or an index is the last of the list.
    if (m_sorted || !m_places.empty()) m_places.push_back(at);
    char* out = block.bytes.get() + block.used;
    std::memcpy(out, name.data(), name.size());
    out[name.size()] = '\0';
    std::memcpy(out + name.size() + 1, number, numberBytes);
    block.used += static_cast<std::uint32_t>(needed);
    ++m_count;
}

std::uint64_t PassNames::FileIdAfter(std::string_view name) {
    const auto* number = reinterpret_cast<const unsigned char*>(name.data() + name.size() + 1);
    std::uint64_t fileId = 0;
    for (unsigned shift = 0;; shift += 7) {
        fileId |= std::uint64_t{*number & 0x7Fu} << shift;
        if ((*number++ & 0x80) == 0) return fileId;
    }
}

std::uint32_t PassNames::RecordSize(std::string_view name) {
    const char* number = name.data() + name.size() + 1;
    const char* end = number;
    while (static_cast<unsigned char>(*end) & 0x80) ++end;
    return static_cast<std::uint32_t>(name.size() + 1 + static_cast<std::size_t>(end + 1 - number));
}

void PassNames::IndexPlaces() {
    if (m_sorted || m_places.size() == static_cast<std::size_t>(m_count)) return;
    m_places.clear();
    m_places.reserve(static_cast<std::size_t>(m_count));
    for (std::size_t block = 0; block < m_blocks.size(); ++block) {
        const auto first = static_cast<std::uint32_t>(block << kBlockShift);
        for (std::uint32_t at = first; at < first + m_blocks[block].used; at += RecordSize(NameAt(at))) {
            m_places.push_back(at);
        }
    }
}

void PassNames::SortInListingOrder() {
    IndexPlaces();
    std::sort(m_places.begin(), m_places.end(), [this](std::uint32_t a, std::uint32_t b) {
        return platform::CompareInListingOrder(NameAt(a), NameAt(b)) < 0;
    });
    m_sorted = true;
}

bool ListPassNames(const std::u16string& folderPath, PassNames& names) {
    // The same search, and the same choice of files, as ListFolderFiles, mending first.
    const bool readable = platform::ListFolderEntries(
        folderPath,
        [&names](std::u16string&& name, bool isDirectory, std::uint64_t fileId) {
            if (!isDirectory) names.Add(platform::EncodeName(name), fileId);
        },
        platform::Leftovers::mend);
    if (platform::kListingInNameOrder) names.SortInListingOrder();
    return readable;
}

bool RunPass(const std::u16string& folderPath, const PassNames& names, const RenameParams& params, PassSink& sink,
             JournalWriter* journal) {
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

bool RunPass(const std::u16string& folderPath, const FileNameList& names, const RenameParams& params, PassSink& sink,
             JournalWriter* journal) {
    RenameBatches batches(folderPath, static_cast<std::int32_t>(names.size()), sink, journal);
    std::int32_t i = 0;
    for (const std::u16string& name : names) {
        PlannedRename rename;
        rename.oldName = platform::EncodeName(name);
        rename.newName = platform::EncodeName(MakeNewName(params, name, i++));
        if (!batches.Add(std::move(rename))) break;
    }
    return batches.Finish();
}

// The platform's renamer, keeping the result of its last rename: RenameFile hands
// the report only the path and a description, and a script wants the cause as well.
class RenameBatches::Renamer : public platform::FileRenamer {
public:
    platform::RenameResult Rename(const std::u16string& from, const std::u16string& to) override {
        last = FileRenamer::Rename(from, to);
        return last;
    }
    platform::RenameResult last;
    FailureReport report;
};

RenameBatches::RenameBatches(const std::u16string& folderPath, std::int32_t count, PassSink& sink,
                             JournalWriter* journal)
    : m_renamer(std::make_unique<Renamer>()),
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
    if (m_stopped) return false;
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
        if (m_stopped || StopRequested() || m_sink.StopWanted()) {
            // The records of the renames left are written down as never tried.
            m_stopped = true;
            if (rename.journalled) m_journal->Outcome(RecordOutcome::notTried);
            continue;
        }
        const std::int32_t place = m_place++;
        const std::string_view oldName = names.substr(rename.at, rename.oldSize);
        const std::string_view newName = names.substr(rename.at + rename.oldSize, rename.newSize);
        if (rename.changed) {
            ++m_failed;
            m_sink.File(place, m_count, oldName, newName, FileStatus::changed, platform::FileErrorCause::none, {});
            continue;
        }
        m_oldPath.resize(m_folderPath.size());
        m_oldPath.append(platform::DecodeName(oldName));
        m_newPath.resize(m_folderPath.size());
        m_newPath.append(platform::DecodeName(newName));
        RenameFile(*m_renamer, m_oldPath, m_newPath, place + 1, m_count, m_renamer->report);
        if (rename.journalled) {
            m_journal->Outcome(m_renamer->last.ok() ? RecordOutcome::renamed : RecordOutcome::failed);
        }
        if (m_renamer->last.ok()) {
            const bool same = newName == oldName;
            ++(same ? m_unchanged : m_renamed);
            m_sink.File(place, m_count, oldName, newName, same ? FileStatus::unchanged : FileStatus::renamed,
                        platform::FileErrorCause::none, {});
        } else {
            ++m_failed;
            m_sink.File(place, m_count, oldName, newName, FileStatus::failed, m_renamer->last.cause,
                        m_sink.DescribeFailure(m_renamer->last.cause, m_renamer->report.path));
            // A read-only disk, a device gone, a folder the user may not write in:
            // every file left would fail alike, each with a report of its own.
            if (platform::FailureEndsPass(m_renamer->last) && !m_stopped) {
                m_stopped = true;
                m_stopReason = StopReason::folderFailed;
            }
        }
    }
    m_batch.clear();
    m_batchNames.clear();
    return !m_stopped;
}

bool RenameBatches::Finish() {
    Flush();
    // A pass that has ended has its renames on the disk: once it reports its end, a
    // power cut takes none of them back.
    if (m_renamed > 0) platform::SyncFolder(m_folderPath);
    if (m_place < m_count) m_sink.Stopped(m_place, m_count, m_stopReason);
    return m_place == m_count;
}

bool TakeSnapshot(const std::u16string& folderPath, FolderSnapshot& snapshot, platform::Leftovers leftovers) {
    snapshot.files = PassNames();
    snapshot.folders.clear();
    // The same search, and the same choice of files, as ListFolderFiles; unless asked
    // to mend, what the pass would mend first is foreseen, nothing changed.
    const bool readable = platform::ListFolderEntries(
        folderPath,
        [&snapshot](std::u16string&& name, bool isDirectory, std::uint64_t fileId) {
            if (isDirectory) {
                snapshot.folders.push_back(platform::EncodeName(name));
            } else {
                snapshot.files.Add(platform::EncodeName(name), fileId);
            }
        },
        leftovers);
    if (platform::kListingInNameOrder) snapshot.files.SortInListingOrder();
    return readable;
}

bool PreviewPass(const std::u16string& folderPath, const FolderSnapshot& snapshot, const RenameParams& params,
                 PassSink& sink, const std::atomic<bool>* cancel) {
    const std::int32_t count = snapshot.files.size();
    PassPreview preview(folderPath, static_cast<std::size_t>(count) + snapshot.folders.size());
    snapshot.files.ForEach([&preview](std::string_view name) { preview.AddExistingEntry(name); });
    for (const std::string& name : snapshot.folders) preview.AddExistingEntry(name);

    std::u16string oldFullPath = folderPath;
    std::int32_t i = 0;
    snapshot.files.ForEach([&](std::string_view oldBytes) {
        if (StopRequested() || (cancel != nullptr && cancel->load(std::memory_order_relaxed))) return false;
        const std::u16string oldName = platform::DecodeName(oldBytes);
        const std::string newBytes = platform::EncodeName(MakeNewName(params, oldName, i));
        platform::FileErrorCause cause = preview.Foresee(oldBytes, newBytes);
        if (cause == platform::FileErrorCause::none) {
            FileStatus status = newBytes == oldBytes ? FileStatus::unchanged : FileStatus::renamed;
            sink.File(i, count, oldBytes, newBytes, status, cause, {});
        } else {
            oldFullPath.resize(folderPath.size());
            oldFullPath.append(oldName);
            sink.File(i, count, oldBytes, newBytes, FileStatus::failed, cause,
                      sink.DescribeFailure(cause, oldFullPath));
        }
        ++i;
        return true;
    });
    if (i < count) sink.Stopped(i, count, StopReason::requested);
    return i == count;
}

}  // namespace quillmark
