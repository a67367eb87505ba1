// A pass of quillmark-cli, real or foreseen: the files of the folder in list order,
// one outcome each, handed to a sink as they come.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/folder_listing.h"
#include "engine/rename_rules.h"
#include "platform/file_error.h"
#include "platform/file_system.h"

namespace quillmark {

// The names of a pass in list order, kept as the bytes they have on disk one after
// another in large blocks, each with its file's number behind it in as few bytes as
// it needs: a folder of a million files costs little more than its names, where a
// list of strings would cost several times that.
class PassNames {
public:
    PassNames() = default;
    explicit PassNames(const FileNameList& names);

    // fileId: the number by which the file system knows the file, 0 when unknown.
    void Add(std::string_view name, std::uint64_t fileId = 0);
    std::int32_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    // Puts the names in the order in which a folder lists its files on Windows
    // (platform::CompareInListingOrder). A listing for a pass does it where the
    // system's own order is another (platform::kListingInNameOrder).
    void SortInListingOrder();
    // Makes each name's place known, for operator[] and FileId: one walk over the
    // names, and 4 bytes a name kept from then on, which only a reader by place (the
    // window's list) pays; a pass walks the names in order and needs none of it.
    // Sorted names know their places already.
    void IndexPlaces();
    // The name at a place in list order (0 <= place < size()), once IndexPlaces ran.
    std::string_view operator[](std::int32_t place) const { return NameAt(m_places[static_cast<std::size_t>(place)]); }
    std::uint64_t FileId(std::int32_t place) const { return FileIdAfter((*this)[place]); }

    // visit(std::string_view name), or visit(std::string_view name, std::uint64_t
    // fileId), for each name in list order; a visit that returns false ends the walk.
    template <typename Visit>
    void ForEach(Visit&& visit) const {
        // A visit returns whether to go on, or nothing at all.
        const auto call = [&visit, this](std::uint32_t at) -> bool {
            const std::string_view name = NameAt(at);
            if constexpr (std::is_invocable_v<Visit&, std::string_view, std::uint64_t>) {
                if constexpr (std::is_void_v<std::invoke_result_t<Visit&, std::string_view, std::uint64_t>>) {
                    visit(name, FileIdAfter(name));
                    return true;
                } else {
                    return visit(name, FileIdAfter(name));
                }
            } else if constexpr (std::is_void_v<std::invoke_result_t<Visit&, std::string_view>>) {
                visit(name);
                return true;
            } else {
                return visit(name);
            }
        };
        if (m_sorted) {
            for (const std::uint32_t at : m_places) {
                if (!call(at)) return;
            }
            return;
        }
        for (std::size_t block = 0; block < m_blocks.size(); ++block) {
            const auto first = static_cast<std::uint32_t>(block << kBlockShift);
            for (std::uint32_t at = first; at < first + m_blocks[block].used; at += RecordSize(NameAt(at))) {
                if (!call(at)) return;
            }
        }
    }

private:
    // A name's place in the blocks: its block in the high bits, its start below.
    static constexpr unsigned kBlockShift = 20;
    static constexpr std::size_t kBlockBytes = std::size_t{1} << kBlockShift;
    struct Block {
        std::unique_ptr<char[]> bytes;
        std::uint32_t used = 0;
    };
    const char* RecordAt(std::uint32_t at) const {
        return m_blocks[at >> kBlockShift].bytes.get() + (at & (kBlockBytes - 1));
    }
    std::string_view NameAt(std::uint32_t at) const { return std::string_view(RecordAt(at)); }
    // The file's number kept behind a name of the blocks.
    static std::uint64_t FileIdAfter(std::string_view name);
    // The bytes of the record that a name of the blocks begins.
    static std::uint32_t RecordSize(std::string_view name);

    std::vector<Block> m_blocks;
    // The place of each name in list order; kept once sorted or indexed.
    std::vector<std::uint32_t> m_places;
    bool m_sorted = false;
    std::int32_t m_count = 0;
};

// Why a pass stopped before its last file: a stop was asked for (Ctrl+C, the stop
// button), or a rename failed for a cause that every file of the folder would meet
// (platform::FailureEndsPass), reported with that file.
enum class StopReason { requested, folderFailed };

// changed: an undo found the file no longer as the pass left it (renamed, removed or
// changed since) and left it alone.
enum class FileStatus { renamed, unchanged, failed, changed };

class JournalWriter;

// Receives one outcome per file, in pass order. Names are the bytes they have (or
// would have) on disk; description is the text of a failure in the user's
// language (DescribeFailure), empty for a success.
class PassSink {
public:
    virtual ~PassSink() = default;
    // The text of a failure of the file at path; the window's own words unless the
    // sink speaks another language.
    virtual std::u16string DescribeFailure(platform::FileErrorCause cause, std::u16string_view path) const {
        return platform::DescribeFileError(cause, path);
    }
    virtual void File(std::int32_t place, std::int32_t count, std::string_view oldName, std::string_view newName,
                      FileStatus status, platform::FileErrorCause cause, const std::u16string& description) = 0;
    // Asked between two files: whether the front end wants the pass stopped there.
    virtual bool StopWanted() const { return false; }
    // The pass stopped before the file at place; the rest are untouched.
    virtual void Stopped(std::int32_t /*place*/, std::int32_t /*count*/, StopReason /*reason*/) {}
};

// The files of the folder, as ListFolderFiles gives them (what a kill left of a rename
// mended first); false when it cannot be read.
bool ListPassNames(const std::u16string& folderPath, PassNames& names);

// The real pass: RenameFile for each file, exactly as RunBatch calls it. Between two
// files it stops when a stop was requested (pass/interruption.h) or the sink wants
// it, and after a failure that every file of the folder would meet; false then. With a
// journal, every rename is journalled before it is made.
bool RunPass(const std::u16string& folderPath, const PassNames& names, const RenameParams& params, PassSink& sink,
             JournalWriter* journal = nullptr);

// The same pass over names as the engine spells them (the window's list), with no
// file numbers for the journal.
bool RunPass(const std::u16string& folderPath, const FileNameList& names, const RenameParams& params, PassSink& sink,
             JournalWriter* journal = nullptr);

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
    // Makes what is planned and puts the folder's renames on the disk; false when the
    // pass stopped on request. The sink hears Stopped with the place of the first file
    // left.
    bool Finish();

    // Files renamed, found unchanged, failed (changed included), in the outcomes so far.
    std::int32_t renamed() const { return m_renamed; }
    std::int32_t unchanged() const { return m_unchanged; }
    std::int32_t failed() const { return m_failed; }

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

    class Renamer;
    std::unique_ptr<Renamer> m_renamer;
    const std::u16string m_folderPath;
    std::int32_t m_count;
    PassSink& m_sink;
    JournalWriter* m_journal;
    std::vector<Planned> m_batch;
    std::string m_batchNames;
    std::int32_t m_place = 0;
    std::int32_t m_renamed = 0;
    std::int32_t m_unchanged = 0;
    std::int32_t m_failed = 0;
    bool m_stopped = false;
    StopReason m_stopReason = StopReason::requested;
    std::u16string m_oldPath;
    std::u16string m_newPath;
    std::size_t m_batchLimit;  // how many renames the batch being planned takes
};

// The names the folder holds, for a preview: the files as ListFolderFiles gives them,
// and the folders and other entries that are no files (FIFOs, sockets...), which a
// rename can meet as well.
struct FolderSnapshot {
    PassNames files;
    std::vector<std::string> folders;
};

// Lists the folder in one directory search, with each file's number; false when it
// cannot be read. By default nothing is mended: a file that the pass would mend first
// is listed under the name it would get (platform::Leftovers::foresee). With
// Leftovers::mend it is the listing for a pass, as ListPassNames gives it.
bool TakeSnapshot(const std::u16string& folderPath, FolderSnapshot& snapshot,
                  platform::Leftovers leftovers = platform::Leftovers::foresee);

// The preview: the same pass, nothing changed on disk, each rename foreseen against
// the folder's names as the earlier renames of the pass will have left them. It
// stops on request as the real pass does, or when cancel (if given) is set; false
// then.
bool PreviewPass(const std::u16string& folderPath, const FolderSnapshot& snapshot, const RenameParams& params,
                 PassSink& sink, const std::atomic<bool>* cancel = nullptr);

}  // namespace quillmark
