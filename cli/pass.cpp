/*
 * Runs a rename pass over a folder's files, for real or as a preview, and hands the sink one
 * outcome per file. Names are stored as encoded bytes, decoded one at a time to make the new name,
 * and encoded again for the sink. RunPass renames on disk, while PreviewPass asks a PassPreview
 * filled from a snapshot of the folder. Both number the files alike and look for a stop request
 * before each one.
 */
#include "cli/pass.h"

#include <algorithm>
#include <cstring>

#include "cli/interruption.h"
#include "cli/pass_preview.h"
#include "engine/batch_run.h"
#include "platform/file_system.h"

namespace quillmark::cli {
namespace {

constexpr std::size_t kBlockBytes = 1 << 20;

// The platform's renamer, keeping the result of its last rename: RenameFile hands
// the report only the description, and a script wants the cause as well.
class RecordingRenamer : public platform::FileRenamer {
public:
    platform::RenameResult Rename(const std::u16string& from, const std::u16string& to) override {
        last = FileRenamer::Rename(from, to);
        return last;
    }
    platform::RenameResult last;
};

// Keeps the text of the latest failure until the next progress call clears it; RunPass reads it
// just for a rename that failed.
class DescriptionReport : public RenameReport {
public:
    void ReportProgress(std::int32_t, std::int32_t) override { description.clear(); }
    void ReportFailure(const std::u16string&, const std::u16string& text) override { description = text; }
    std::u16string description;
};

}  // namespace

PassNames::PassNames(const FileNameList& names) {
    for (const auto& name : names) Add(platform::EncodeName(name));
}

void PassNames::Add(std::string_view name) {
    const std::size_t needed = name.size() + 1;  // names never hold a zero byte, which ends each
    // A name is never split between blocks. With 6 bytes left, a name of 5 still fits with its
    // zero byte, while one of 6 opens a new block and the rest stays unused, which ForEach skips
    // by stopping at used.
    if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().used < needed) {
        Block block;
        // A name too long for the usual block gets one of its own size.
        block.capacity = std::max(kBlockBytes, needed);
        block.bytes = std::make_unique_for_overwrite<char[]>(block.capacity);
        m_blocks.push_back(std::move(block));
    }
    Block& block = m_blocks.back();
    std::memcpy(block.bytes.get() + block.used, name.data(), name.size());
    block.bytes[block.used + name.size()] = '\0';
    block.used += needed;
    ++m_count;
}

// Adds to whatever names already holds; it does not clear the list first.
bool ListPassNames(const std::u16string& folderPath, PassNames& names) {
    // The same search, and the same choice of files, as ListFolderFiles.
    return platform::SearchDirectory(folderPath, [&names](std::u16string&& name, bool isDirectory) {
        if (!isDirectory) names.Add(platform::EncodeName(name));
    });
}

bool RunPass(const std::u16string& folderPath, const PassNames& names, const RenameParams& params, PassSink& sink) {
    RecordingRenamer renamer;
    DescriptionReport report;
    const std::int32_t count = names.size();
    // Names are appended directly, so folderPath must already end in a separator. Cutting both
    // strings back to its length for each file reuses their buffers.
    std::u16string oldFullPath = folderPath;
    std::u16string newFullPath = folderPath;
    std::int32_t i = 0;
    names.ForEach([&](std::string_view oldBytes) {
        if (StopRequested()) return false;
        const std::u16string oldName = platform::DecodeName(oldBytes);
        const std::u16string newName = MakeNewName(params, oldName, i);
        oldFullPath.resize(folderPath.size());
        oldFullPath.append(oldName);
        newFullPath.resize(folderPath.size());
        newFullPath.append(newName);
        // The renamer and the report count from 1 here, while MakeNewName and the sink get the
        // place counted from 0.
        RenameFile(renamer, oldFullPath, newFullPath, i + 1, count, report);
        const std::string newBytes = platform::EncodeName(newName);
        if (renamer.last.ok()) {
            // A file whose new name equals its old one still goes through RenameFile; it is told
            // apart only afterwards, by its bytes.
            FileStatus status = newBytes == oldBytes ? FileStatus::unchanged : FileStatus::renamed;
            sink.File(i, count, oldBytes, newBytes, status, platform::FileErrorCause::none, {});
        } else {
            sink.File(i, count, oldBytes, newBytes, FileStatus::failed, renamer.last.cause, report.description);
        }
        ++i;
        return true;
    });
    // Only a stop leaves i short of count, and i is then the first untouched file. A request that
    // comes during the last file no longer matters: the pass is complete.
    if (i < count) sink.Stopped(i, count);
    return i == count;
}

bool TakeSnapshot(const std::u16string& folderPath, FolderSnapshot& snapshot) {
    // Emptied before the search, so a snapshot used again does not mix in the names of an earlier
    // folder.
    snapshot.files = PassNames();
    snapshot.folders.clear();
    // The same search, and the same choice of files, as ListFolderFiles.
    return platform::SearchDirectory(folderPath, [&snapshot](std::u16string&& name, bool isDirectory) {
        if (isDirectory) {
            snapshot.folders.push_back(platform::EncodeName(name));
        } else {
            snapshot.files.Add(platform::EncodeName(name));
        }
    });
}

bool PreviewPass(const std::u16string& folderPath, const FolderSnapshot& snapshot, const RenameParams& params,
                 PassSink& sink) {
    const std::int32_t count = snapshot.files.size();
    PassPreview preview(folderPath, static_cast<std::size_t>(count) + snapshot.folders.size());
    // Every entry has to be in before the first Foresee, because PassPreview takes a name it does
    // not hold in this folder as free.
    snapshot.files.ForEach([&preview](std::string_view name) { preview.AddExistingEntry(name); });
    for (const std::string& name : snapshot.folders) preview.AddExistingEntry(name);

    std::u16string oldFullPath = folderPath;
    std::int32_t i = 0;
    snapshot.files.ForEach([&](std::string_view oldBytes) {
        if (StopRequested()) return false;
        const std::u16string oldName = platform::DecodeName(oldBytes);
        const std::string newBytes = platform::EncodeName(MakeNewName(params, oldName, i));
        // Foresee also records a rename that succeeds, so the calls must follow list order. With
        // files a and b, a to c frees the name a, and b to a then succeeds; were b handled first,
        // a would still be there and block it. A failed rename leaves the recorded names as they
        // were.
        platform::FileErrorCause cause = preview.Foresee(oldBytes, newBytes);
        if (cause == platform::FileErrorCause::none) {
            FileStatus status = newBytes == oldBytes ? FileStatus::unchanged : FileStatus::renamed;
            sink.File(i, count, oldBytes, newBytes, status, cause, {});
        } else {
            // The full path is needed only for the failure text, so successes skip building it.
            oldFullPath.resize(folderPath.size());
            oldFullPath.append(oldName);
            sink.File(i, count, oldBytes, newBytes, FileStatus::failed, cause,
                      platform::DescribeFileError(cause, oldFullPath));
        }
        ++i;
        return true;
    });
    if (i < count) sink.Stopped(i, count);
    return i == count;
}

}  // namespace quillmark::cli
