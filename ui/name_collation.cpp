#include "ui/name_collation.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "ui/collation_key.h"
#include "ui/text_convert.h"

namespace quillmark::ui {
namespace {

// One name's packed key and the name's index, sorted as one small record so that
// a comparison reaches the key bytes without going through another table.
struct KeyEntry {
    const unsigned char* key;
    std::uint32_t size;
    std::uint32_t index;
};

// The packed keys of a share of the names, in blocks that never move: growing one
// buffer would copy every key made so far each time it grew.
class KeyArena {
public:
    unsigned char* Room(std::size_t bytes) {
        if (m_blocks.empty() || m_free < bytes) {
            const std::size_t size = std::max(kBlockSize, bytes);
            m_blocks.push_back(std::make_unique_for_overwrite<unsigned char[]>(size));
            m_next = m_blocks.back().get();
            m_free = size;
        }
        return m_next;
    }
    void Use(std::size_t bytes) {
        m_next += bytes;
        m_free -= bytes;
    }

private:
    static constexpr std::size_t kBlockSize = std::size_t{1} << 20;
    std::vector<std::unique_ptr<unsigned char[]>> m_blocks;
    unsigned char* m_next = nullptr;
    std::size_t m_free = 0;
};

struct KeyOrder {
    const FileNameList& names;
    bool operator()(const KeyEntry& a, const KeyEntry& b) const {
        const int byKey = std::memcmp(a.key, b.key, std::min(a.size, b.size));
        if (byKey != 0) return byKey < 0;
        if (a.size != b.size) return a.size < b.size;
        return names[a.index] < names[b.index];
    }
};

// Makes the keys of names[from, to) into arena and sorts them.
void SortShare(const FileNameList& names, std::size_t from, std::size_t to, KeyArena& arena,
               std::vector<KeyEntry>& entries) {
    entries.reserve(to - from);
    CollationKeyMaker maker;
    for (std::size_t i = from; i < to; ++i) {
        const std::string_view key = maker.KeyOf(DisplayText(names[i]));
        unsigned char* const begin = arena.Room(key.size());
        std::memcpy(begin, key.data(), key.size());
        arena.Use(key.size());
        entries.push_back({begin, static_cast<std::uint32_t>(key.size()), static_cast<std::uint32_t>(i)});
    }
    std::sort(entries.begin(), entries.end(), KeyOrder{names});
}

}  // namespace

std::vector<std::uint32_t> CollationOrder(const FileNameList& names) {
    const std::size_t count = names.size();
    std::vector<std::uint32_t> order;
    order.reserve(count);

    // Making the keys and sorting them is the costly part; with a large folder each
    // half is done on a thread of its own (the locale is only read), then the two
    // sorted halves are merged.
    const std::size_t half = count >= 20000 ? count / 2 : count;
    KeyArena firstArena, secondArena;
    std::vector<KeyEntry> first, second;
    std::exception_ptr helperFailure;
    bool shared = false;
    if (half < count) {
        try {
            // Joined when this scope ends, also when the sort on this thread throws.
            std::jthread helper([&] {
                try {
                    SortShare(names, half, count, secondArena, second);
                } catch (...) {
                    helperFailure = std::current_exception();
                }
            });
            shared = true;
            SortShare(names, 0, half, firstArena, first);
        } catch (const std::system_error&) {
            if (shared) throw;  // not a failure to start the thread: pass it on
        }
    }
    if (helperFailure) std::rethrow_exception(helperFailure);
    if (!shared) {
        // No second thread (a small folder, or none could be started): one sort of everything.
        first.clear();
        second.clear();
        SortShare(names, 0, count, firstArena, first);
    }

    const KeyOrder before{names};
    auto a = first.begin(), b = second.begin();
    while (a != first.end() && b != second.end()) order.push_back(before(*b, *a) ? (b++)->index : (a++)->index);
    for (; a != first.end(); ++a) order.push_back(a->index);
    for (; b != second.end(); ++b) order.push_back(b->index);
    return order;
}

}  // namespace quillmark::ui
