// The listing for a pass: the files of one folder in the order in which the pass
// takes them, with the names of the other entries that a rename can meet. The window,
// quillmark-cli, the preview and the undo all list a folder through it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/file_system.h"

namespace quillmark {

// The names of a pass in list order, kept as the bytes they have on disk one after
// another in large blocks, each with its file's number behind it in as few bytes as
// it needs: a folder of a million files costs little more than its names, where a
// list of strings would cost several times that.
class PassNames {
public:
    PassNames() = default;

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

// A folder as a pass finds it: its plain files in the order in which Windows lists a
// folder (hidden files included; folders, links to folders, FIFOs, sockets and
// devices left out), and the names of those other entries, which a rename can meet.
struct FolderListing {
    PassNames files;
    std::vector<std::string> others;
    bool readable = false;  // false: the folder could not be opened, and nothing is listed
};

// Lists the folder in one directory search, each file with its number; false when
// it cannot be read. With Leftovers::mend (the listing for a pass or an undo) a
// rename that a kill cut short in the folder is finished first, and its file listed
// under the name it gets; with Leftovers::foresee (a preview) nothing is changed,
// and such a file is listed under the name the mending would give it.
bool ListFolder(const std::u16string& folderPath, FolderListing& listing, platform::Leftovers leftovers);

}  // namespace quillmark
