// A pass of quillmark-cli, real or foreseen: the files of the folder in list order,
// one outcome each, handed to a sink as they come.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/folder_listing.h"
#include "engine/rename_rules.h"
#include "platform/file_error.h"

namespace quillmark::cli {

enum class FileStatus { renamed, unchanged, failed };

// Receives one outcome per file, in pass order. description is the engine's text of
// the failure, empty for a success.
class PassSink {
public:
    virtual ~PassSink() = default;
    virtual void File(std::int32_t place, std::int32_t count, const std::u16string& oldName,
                      const std::u16string& newName, FileStatus status, platform::FileErrorCause cause,
                      const std::u16string& description) = 0;
};

// Whether two names are one name on disk (the same bytes, where names are bytes).
bool SameNameOnDisk(const std::u16string& a, const std::u16string& b);

// The real pass: RenameFile for each file, exactly as RunBatch calls it.
void RunPass(const std::u16string& folderPath, const FileNameList& names, const RenameParams& params,
             PassSink& sink);

// The names the folder holds, for a preview: the files as ListFolderFiles gives them,
// and the folders, which a rename can meet as well.
struct FolderSnapshot {
    FileNameList files;
    std::vector<std::u16string> folders;
};

// Lists the folder in one directory search; false when it cannot be read.
bool TakeSnapshot(const std::u16string& folderPath, FolderSnapshot& snapshot);

// The preview: the same pass, nothing changed on disk, each rename foreseen against
// the folder's names as the earlier renames of the pass will have left them.
void PreviewPass(const std::u16string& folderPath, const FolderSnapshot& snapshot, const RenameParams& params,
                 PassSink& sink);

}  // namespace quillmark::cli
