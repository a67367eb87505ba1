/*
 * Renames the listed files of one folder in order and reports each outcome before going on to the
 * next. The shorter RunBatch makes a renamer and hands it to the longer one, which builds both
 * full paths for each name and gives them to RenameFile.
 */
#include "engine/batch_run.h"

namespace quillmark {

void RenameFile(platform::FileRenamer& renamer, const std::u16string& oldFullPath,
                const std::u16string& newFullPath, std::int32_t fileNumber, std::int32_t fileCount,
                RenameReport& report) {
    platform::RenameResult result = renamer.Rename(oldFullPath, newFullPath);
    if (result.ok()) {
        report.ReportProgress(fileNumber, fileCount);
    } else {
        // A failed file gets no progress report: if file 2 of 3 fails, progress goes from 1 to 3.
        report.ReportFailure(oldFullPath, platform::DescribeFileError(result.cause, oldFullPath));
    }
}

void RunBatch(const std::u16string& folderPath, const FileNameList& names, const RenameParams& params,
              RenameReport& report) {
    platform::FileRenamer renamer;
    RunBatch(folderPath, names, params, report, renamer);
}

void RunBatch(const std::u16string& folderPath, const FileNameList& names, const RenameParams& params,
              RenameReport& report, platform::FileRenamer& renamer) {
    const auto count = static_cast<std::int32_t>(names.size());
    std::u16string oldFullPath = folderPath;
    std::u16string newFullPath = folderPath;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::u16string& oldName = names[static_cast<std::size_t>(i)];
        oldFullPath.resize(folderPath.size());
        oldFullPath.append(oldName);
        newFullPath.resize(folderPath.size());
        // The place counts failed files too: with a start number of 5 in Sequence mode, the third
        // file gets 7 even if the second failed.
        newFullPath.append(MakeNewName(params, oldName, i));
        RenameFile(renamer, oldFullPath, newFullPath, i + 1, count, report);
    }
}

}  // namespace quillmark
