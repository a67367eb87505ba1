#include "ui/name_collation.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/file_system.h"
#include "ui/collation_key.h"
#include "ui/text_convert.h"

namespace quillmark::ui {
namespace {

// A name as the list shows it.
const std::u16string& NameOf(const PassNames& names, std::size_t i, std::u16string& room) {
    room = platform::DecodeName(names[static_cast<std::int32_t>(i)]);
    return room;
}

// One name's key lead and the name's index, sorted as one small record so that a
// comparison reaches the key bytes without going through another table. cut: the
// full key goes on beyond the lead.
struct KeyEntry {
    const unsigned char* lead;
    std::uint32_t size : 31;
    std::uint32_t cut : 1;
    std::uint32_t index;
};

// The key leads of a share of the names, in blocks that never move: growing one
// buffer would copy every lead made so far each time it grew.
class KeyArena {
public:
    unsigned char* Keep(std::string_view bytes) {
        if (m_blocks.empty() || m_free < bytes.size()) {
            const std::size_t size = std::max(kBlockSize, bytes.size());
            m_blocks.push_back(std::make_unique_for_overwrite<unsigned char[]>(size));
            m_next = m_blocks.back().get();
            m_free = size;
        }
        unsigned char* const kept = m_next;
        if (!bytes.empty()) std::memcpy(kept, bytes.data(), bytes.size());
        m_next += bytes.size();
        m_free -= bytes.size();
        return kept;
    }

private:
    static constexpr std::size_t kBlockSize = std::size_t{1} << 20;
    std::vector<std::unique_ptr<unsigned char[]>> m_blocks;
    unsigned char* m_next = nullptr;
    std::size_t m_free = 0;
};

// The order of the sort: by lead; a lead that is the whole key before a longer key
// with the same lead; equal whole keys by the names' code units. Two cut keys with
// the same lead are alike here (Alike), and put in order afterwards by their full keys.
template <typename Names>
class LeadOrder {
public:
    explicit LeadOrder(const Names& names) : m_names(names) {}
    bool operator()(const KeyEntry& a, const KeyEntry& b) const {
        const int byLead = std::memcmp(a.lead, b.lead, std::min(a.size, b.size));
        if (byLead != 0) return byLead < 0;
        if (a.size != b.size) return a.size < b.size;
        if (a.cut != b.cut) return b.cut;
        if (a.cut) return false;
        return NameOf(m_names, a.index, m_roomA) < NameOf(m_names, b.index, m_roomB);
    }
    static bool Alike(const KeyEntry& a, const KeyEntry& b) {
        return a.cut && b.cut && a.size == b.size && std::memcmp(a.lead, b.lead, a.size) == 0;
    }

private:
    const Names& m_names;
    mutable std::u16string m_roomA, m_roomB;
};

// Makes the key leads of names[from, to) into arena, as entries[from, to), and sorts them.
template <typename Names>
void SortShare(const Names& names, std::size_t from, std::size_t to, KeyArena& arena,
               std::vector<KeyEntry>& entries) {
    CollationKeyMaker maker;
    std::u16string room;
    for (std::size_t i = from; i < to; ++i) {
        const std::string_view key = maker.KeyOf(DisplayText(NameOf(names, i, room)));
        const std::size_t lead = maker.LeadLength();
        entries[i].lead = arena.Keep(key.substr(0, lead));
        entries[i].size = static_cast<std::uint32_t>(lead);
        entries[i].cut = lead < key.size() ? 1 : 0;
        entries[i].index = static_cast<std::uint32_t>(i);
    }
    std::sort(entries.begin() + static_cast<std::ptrdiff_t>(from), entries.begin() + static_cast<std::ptrdiff_t>(to),
              LeadOrder<Names>(names));
}

// Puts order[from, to), names whose keys have the same lead and go on beyond it, in
// the order of their full keys, made again for them alone.
template <typename Names>
void SortAlike(const Names& names, std::vector<std::uint32_t>& order, std::size_t from, std::size_t to) {
    CollationKeyMaker maker;
    std::u16string room;
    std::vector<std::pair<std::string, std::uint32_t>> keyed;
    keyed.reserve(to - from);
    for (std::size_t row = from; row < to; ++row) {
        keyed.emplace_back(std::string(maker.KeyOf(DisplayText(NameOf(names, order[row], room)))), order[row]);
    }
    std::u16string roomB;
    std::sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
        // memcmp order of the bytes, a shorter key that is a prefix of a longer one first.
        const int byKey = std::memcmp(a.first.data(), b.first.data(), std::min(a.first.size(), b.first.size()));
        if (byKey != 0) return byKey < 0;
        if (a.first.size() != b.first.size()) return a.first.size() < b.first.size();
        return NameOf(names, a.second, room) < NameOf(names, b.second, roomB);
    });
    for (std::size_t k = 0; k < keyed.size(); ++k) order[from + k] = keyed[k].second;
}

template <typename Names>
std::vector<std::uint32_t> Collate(const Names& names, std::size_t count) {
    // The entries and key leads are freed when the order is known.
    std::vector<KeyEntry> entries(count);
    KeyArena firstArena, secondArena;

    // Making the keys and sorting them is the costly part; with a large folder each
    // half is done on a thread of its own (the locale is only read), then the two
    // sorted halves are merged.
    const std::size_t half = count >= 20000 ? count / 2 : count;
    std::exception_ptr helperFailure;
    bool shared = false;
    if (half < count) {
        try {
            // Joined when this scope ends, also when the sort on this thread throws.
            std::jthread helper([&] {
                try {
                    SortShare(names, half, count, secondArena, entries);
                } catch (...) {
                    helperFailure = std::current_exception();
                }
            });
            shared = true;
            SortShare(names, 0, half, firstArena, entries);
        } catch (const std::system_error&) {
            if (shared) throw;  // not a failure to start the thread: pass it on
        }
    }
    if (helperFailure) std::rethrow_exception(helperFailure);
    if (!shared) {
        // No second thread (a small folder, or none could be started): one sort of everything.
        SortShare(names, 0, count, firstArena, entries);
    }

    // The merge, noting the runs of names whose leads alike leave their order open.
    std::vector<std::uint32_t> order;
    order.reserve(count);
    std::vector<std::pair<std::size_t, std::size_t>> alikeRuns;
    const LeadOrder<Names> before(names);
    const auto middle = entries.begin() + static_cast<std::ptrdiff_t>(shared ? half : count);
    auto a = entries.begin(), b = middle;
    const KeyEntry* previous = nullptr;
    std::size_t runStart = 0;
    auto put = [&](const KeyEntry& entry) {
        const bool alike = previous != nullptr && LeadOrder<Names>::Alike(*previous, entry);
        if (!alike) {
            if (order.size() - runStart > 1) alikeRuns.emplace_back(runStart, order.size());
            runStart = order.size();
        }
        order.push_back(entry.index);
        previous = &entry;
    };
    while (a != middle && b != entries.end()) put(before(*b, *a) ? *b++ : *a++);
    for (; a != middle; ++a) put(*a);
    for (; b != entries.end(); ++b) put(*b);
    if (order.size() - runStart > 1) alikeRuns.emplace_back(runStart, order.size());
    std::vector<KeyEntry>().swap(entries);

    for (const auto& [from, to] : alikeRuns) SortAlike(names, order, from, to);
    return order;
}

}  // namespace

std::vector<std::uint32_t> CollationOrder(const PassNames& names) {
    return Collate(names, static_cast<std::size_t>(names.size()));
}

}  // namespace quillmark::ui
