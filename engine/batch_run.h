// The batch run: one pass that renames every listed file in list order and
// reports each outcome through a RenameReport.
#pragma once

#include <cstdint>
#include <string>

#include "engine/folder_listing.h"
#include "engine/rename_rules.h"
#include "platform/file_system.h"

namespace quillmark {

// Receives the reports of a pass. ReportFailure returns when the receiver is
// done with the report; the pass waits for it.
class RenameReport {
public:
    virtual ~RenameReport() = default;
    virtual void ReportProgress(std::int32_t fileNumber, std::int32_t fileCount) = 0;
    virtual void ReportFailure(const std::u16string& oldFullPath, const std::u16string& description) = 0;
};

// Renames one file and makes the one report that belongs to it.
void RenameFile(platform::FileRenamer& renamer, const std::u16string& oldFullPath,
                const std::u16string& newFullPath, std::int32_t fileNumber, std::int32_t fileCount,
                RenameReport& report);

// One whole pass over names, in list order. Every failure is a report; the pass goes on.
void RunBatch(const std::u16string& folderPath, const FileNameList& names, const RenameParams& params,
              RenameReport& report);

// The same pass through a given renamer (tests use one that fails on purpose).
void RunBatch(const std::u16string& folderPath, const FileNameList& names, const RenameParams& params,
              RenameReport& report, platform::FileRenamer& renamer);

}  // namespace quillmark
