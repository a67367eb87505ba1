// The names of one folder as a preview follows them: for each name, whether it
// exists or is known not to. One open-addressing table of small slots over one
// buffer of name bytes, so that a preview of a million renames makes no allocation
// per name and keeps its probes in a few cache lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

class NameSet {
public:
    enum class State : std::uint8_t { unknown, exists, absent };

    // Makes room for about count names without growing.
    void Reserve(std::size_t count);

    State Find(std::string_view name) const;
    // Sets the name's state, adding the name where it is new.
    void Set(std::string_view name, State state);
    // Forgets the name: Find says unknown again.
    void Erase(std::string_view name);

    std::size_t size() const { return m_live; }

    // Calls f(name, state) for every name held, in no particular order, until f
    // returns false.
    template <typename F>
    void ForEach(F&& f) const {
        for (const Slot& slot : m_slots) {
            if (slot.state == kEmpty) continue;
            if (!f(std::string_view(m_bytes).substr(slot.offset, slot.size),
                   slot.state == kExists ? State::exists : State::absent)) {
                return;
            }
        }
    }

private:
    // Linear probing, and an erased name's slot is filled again by moving back the
    // names after it (no tombstones), so that the probes stay short however many
    // names a pass moves.
    static constexpr std::uint32_t kEmpty = 0, kExists = 1, kAbsent = 2;
    struct Slot {
        std::uint32_t offset = 0;  // where the name begins in m_bytes
        std::uint32_t size : 30 = 0;
        std::uint32_t state : 2 = kEmpty;
        std::uint32_t hash = 0;  // the hash's low half: the home slot, and a quick test of the name
    };

    static std::uint32_t Hash(std::string_view name);
    // The slot holding name, or else the empty one that ends its probe (-1 in an empty table).
    std::size_t Locate(std::string_view name, std::uint32_t hash, std::size_t& freeSlot) const;
    void Rehash(std::size_t capacity);

    std::vector<Slot> m_slots;  // a power of two of them, or none
    std::string m_bytes;        // the names, one after another; erased ones stay until a rehash
    std::size_t m_live = 0;
    std::size_t m_liveBytes = 0;  // the bytes of the names held
};

}  // namespace quillmark
