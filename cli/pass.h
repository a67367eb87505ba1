// A pass of quillmark-cli, real or foreseen: the files of the folder in list order,
// one outcome each, handed to a sink as they come.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/folder_listing.h"
#include "engine/rename_rules.h"
#include "platform/file_error.h"

namespace quillmark::cli {

// The names of a pass in list order, kept as the bytes they have on disk one after
// another in large blocks: a folder of a million files costs little more than its
// names, where a list of strings would cost several times that.
class PassNames {
public:
    PassNames() = default;
    explicit PassNames(const FileNameList& names);

    void Add(std::string_view name);
    std::int32_t size() const { return m_count; }

    // visit(std::string_view name) for each name, in list order; a visit that
    // returns false ends the walk there.
    template <typename Visit>
    void ForEach(Visit&& visit) const {
        for (const Block& block : m_blocks) {
            for (std::size_t at = 0; at < block.used;) {
                std::string_view name(block.bytes.get() + at);
                if constexpr (std::is_same_v<std::invoke_result_t<Visit&, std::string_view>, bool>) {
                    if (!visit(name)) return;
                } else {
                    visit(name);
                }
                at += name.size() + 1;
            }
        }
    }

private:
    struct Block {
        std::unique_ptr<char[]> bytes;
        std::size_t capacity = 0;
        std::size_t used = 0;
    };
    std::vector<Block> m_blocks;
    std::int32_t m_count = 0;
};

enum class FileStatus { renamed, unchanged, failed };

// Receives one outcome per file, in pass order. Names are the bytes they have (or
// would have) on disk; description is the engine's text of a failure, empty for a
// success.
class PassSink {
public:
    virtual ~PassSink() = default;
    virtual void File(std::int32_t place, std::int32_t count, std::string_view oldName, std::string_view newName,
                      FileStatus status, platform::FileErrorCause cause, const std::u16string& description) = 0;
    // The pass stopped on request before the file at place; the rest are untouched.
    virtual void Stopped(std::int32_t /*place*/, std::int32_t /*count*/) {}
};

// The files of the folder, as ListFolderFiles gives them; false when it cannot be read.
bool ListPassNames(const std::u16string& folderPath, PassNames& names);

// The real pass: RenameFile for each file, exactly as RunBatch calls it. Between two
// files it stops when a stop was requested (cli/interruption.h); false then.
bool RunPass(const std::u16string& folderPath, const PassNames& names, const RenameParams& params, PassSink& sink);

// The names the folder holds, for a preview: the files as ListFolderFiles gives them,
// and the folders, which a rename can meet as well.
struct FolderSnapshot {
    PassNames files;
    std::vector<std::string> folders;
};

// Lists the folder in one directory search; false when it cannot be read.
bool TakeSnapshot(const std::u16string& folderPath, FolderSnapshot& snapshot);

// The preview: the same pass, nothing changed on disk, each rename foreseen against
// the folder's names as the earlier renames of the pass will have left them. It
// stops on request as the real pass does; false then.
bool PreviewPass(const std::u16string& folderPath, const FolderSnapshot& snapshot, const RenameParams& params,
                 PassSink& sink);

}  // namespace quillmark::cli
