#include "cli/pass.h"

#include <algorithm>

#include "cli/pass_preview.h"
#include "engine/batch_run.h"
#include "platform/file_system.h"

namespace quillmark::cli {
namespace {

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

class DescriptionReport : public RenameReport {
public:
    void ReportProgress(std::int32_t, std::int32_t) override { description.clear(); }
    void ReportFailure(const std::u16string&, const std::u16string& text) override { description = text; }
    std::u16string description;
};

bool HasSurrogate(const std::u16string& name) {
    return std::any_of(name.begin(), name.end(), [](char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; });
}

}  // namespace

bool SameNameOnDisk(const std::u16string& a, const std::u16string& b) {
    if (a == b) return true;
    // Only names with lone surrogates can differ as text and still be the same bytes.
    if (!HasSurrogate(a) && !HasSurrogate(b)) return false;
    return platform::EncodeName(a) == platform::EncodeName(b);
}

void RunPass(const std::u16string& folderPath, const FileNameList& names, const RenameParams& params,
             PassSink& sink) {
    RecordingRenamer renamer;
    DescriptionReport report;
    const auto count = static_cast<std::int32_t>(names.size());
    std::u16string oldFullPath = folderPath;
    std::u16string newFullPath = folderPath;
    std::u16string newName;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::u16string& oldName = names[static_cast<std::size_t>(i)];
        newName = MakeNewName(params, oldName, i);
        oldFullPath.resize(folderPath.size());
        oldFullPath.append(oldName);
        newFullPath.resize(folderPath.size());
        newFullPath.append(newName);
        RenameFile(renamer, oldFullPath, newFullPath, i + 1, count, report);
        if (renamer.last.ok()) {
            FileStatus status = SameNameOnDisk(oldName, newName) ? FileStatus::unchanged : FileStatus::renamed;
            sink.File(i, count, oldName, newName, status, platform::FileErrorCause::none, {});
        } else {
            sink.File(i, count, oldName, newName, FileStatus::failed, renamer.last.cause, report.description);
        }
    }
}

bool TakeSnapshot(const std::u16string& folderPath, FolderSnapshot& snapshot) {
    snapshot.files.clear();
    snapshot.folders.clear();
    // The same search, and the same choice of files, as ListFolderFiles.
    return platform::SearchDirectory(folderPath, [&snapshot](std::u16string&& name, bool isDirectory) {
        (isDirectory ? snapshot.folders : snapshot.files).push_back(std::move(name));
    });
}

void PreviewPass(const std::u16string& folderPath, const FolderSnapshot& snapshot, const RenameParams& params,
                 PassSink& sink) {
    PassPreview preview(folderPath, snapshot.files.size() + snapshot.folders.size());
    for (const std::u16string& name : snapshot.files) preview.AddExistingEntry(name);
    for (const std::u16string& name : snapshot.folders) preview.AddExistingEntry(name);
    const auto count = static_cast<std::int32_t>(snapshot.files.size());
    std::u16string oldFullPath = folderPath;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::u16string& oldName = snapshot.files[static_cast<std::size_t>(i)];
        const std::u16string newName = MakeNewName(params, oldName, i);
        platform::FileErrorCause cause = preview.Foresee(oldName, newName);
        if (cause == platform::FileErrorCause::none) {
            FileStatus status = SameNameOnDisk(oldName, newName) ? FileStatus::unchanged : FileStatus::renamed;
            sink.File(i, count, oldName, newName, status, cause, {});
        } else {
            oldFullPath.resize(folderPath.size());
            oldFullPath.append(oldName);
            sink.File(i, count, oldName, newName, FileStatus::failed, cause,
                      platform::DescribeFileError(cause, oldFullPath));
        }
    }
}

}  // namespace quillmark::cli
