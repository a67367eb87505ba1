#include "pass/name_set.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace quillmark {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The table grows before it is more than half full.
std::size_t CapacityFor(std::size_t count) {
    std::size_t capacity = 16;
    while (capacity / 2 < count) capacity *= 2;
    return capacity;
}

}  // namespace

// 64-bit FNV-1a over 8 bytes at a time, then the final mix of splitmix64, so that
// every byte of the name reaches the low half kept: names are short, and most
// differ in their last bytes only.
std::uint32_t NameSet::Hash(std::string_view name) {
    std::uint64_t h = 0xcbf29ce484222325ULL ^ name.size();
    const char* p = name.data();
    std::size_t n = name.size();
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        h = (h ^ word) * 0x100000001b3ULL;
        h ^= h >> 29;
    }
    std::uint64_t tail = 0;
    if (n > 0) std::memcpy(&tail, p, n);
    h = (h ^ tail) * 0x100000001b3ULL;
    h ^= h >> 30;
    h *= 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 27;
    h *= 0x94d049bb133111ebULL;
    h ^= h >> 31;
    return static_cast<std::uint32_t>(h);
}

std::size_t NameSet::Locate(std::string_view name, std::uint32_t hash, std::size_t& freeSlot) const {
    freeSlot = kNone;
    if (m_slots.empty()) return kNone;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.state == kEmpty) {
            freeSlot = i;
            return kNone;
        }
        if (slot.hash == hash && slot.size == name.size() &&
            std::memcmp(m_bytes.data() + slot.offset, name.data(), name.size()) == 0) {
            return i;
        }
    }
}

void NameSet::Reserve(std::size_t count) {
    if (CapacityFor(count) > m_slots.size()) Rehash(CapacityFor(count));
}

NameSet::State NameSet::Find(std::string_view name) const {
    std::size_t freeSlot;
    const std::size_t at = Locate(name, Hash(name), freeSlot);
    if (at == kNone) return State::unknown;
    return m_slots[at].state == kExists ? State::exists : State::absent;
}

void NameSet::Set(std::string_view name, State state) {
    if (state == State::unknown) {
        Erase(name);
        return;
    }
    const std::uint32_t slotState = state == State::exists ? kExists : kAbsent;
    const std::uint32_t hash = Hash(name);
    std::size_t freeSlot;
    const std::size_t at = Locate(name, hash, freeSlot);
    if (at != kNone) {
        m_slots[at].state = slotState;
        return;
    }
    if (name.size() >= (std::size_t{1} << 30) ||
        m_bytes.size() + name.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("NameSet: names past 4 GiB");
    }
    if (CapacityFor(m_live + 1) > m_slots.size()) {
        Rehash(CapacityFor(m_live + 1));
        Locate(name, hash, freeSlot);
    }
    Slot& slot = m_slots[freeSlot];
    slot.offset = static_cast<std::uint32_t>(m_bytes.size());
    slot.size = static_cast<std::uint32_t>(name.size());
    slot.hash = hash;
    slot.state = slotState;
    m_bytes.append(name);
    ++m_live;
    m_liveBytes += name.size();
    // The bytes of erased names are dropped once they are as many as the names kept.
    if (m_bytes.size() > 4096 && m_bytes.size() > 2 * m_liveBytes) Rehash(m_slots.size());
}

void NameSet::Erase(std::string_view name) {
    std::size_t freeSlot;
    std::size_t hole = Locate(name, Hash(name), freeSlot);
    if (hole == kNone) return;
    --m_live;
    m_liveBytes -= m_slots[hole].size;
    // Each name after the hole, up to the next empty slot, moves back into it when
    // its home slot does not lie between the hole and where it is.
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = (hole + 1) & mask; m_slots[i].state != kEmpty; i = (i + 1) & mask) {
        const std::size_t home = m_slots[i].hash & mask;
        if (((i - home) & mask) >= ((i - hole) & mask)) {
            m_slots[hole] = m_slots[i];
            hole = i;
        }
    }
    m_slots[hole] = Slot();
}

void NameSet::Rehash(std::size_t capacity) {
    std::vector<Slot> old(capacity);
    old.swap(m_slots);
    std::string bytes;
    bytes.reserve(m_liveBytes);
    const std::size_t mask = capacity - 1;
    for (const Slot& slot : old) {
        if (slot.state == kEmpty) continue;
        std::size_t i = slot.hash & mask;
        while (m_slots[i].state != kEmpty) i = (i + 1) & mask;
        m_slots[i] = slot;
        m_slots[i].offset = static_cast<std::uint32_t>(bytes.size());
        bytes.append(m_bytes, slot.offset, slot.size);
    }
    m_bytes = std::move(bytes);
}

}  // namespace quillmark
