// Collation keys from the C library's locale (LC_COLLATE), packed into bytes.
#include "ui/collation_key.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>

namespace quillmark::ui {
namespace {

// The locale's wide collation keys are long (some 70 weights of 4 bytes for a name
// of 15 letters under zh_CN.UTF-8), and at a million names both their memory and
// their comparisons cost more than the sort itself. Each weight is therefore packed
// into 1 to 5 bytes by a code whose first byte gives its length and whose byte order
// is the order of the weights; memcmp of two packed keys then orders them exactly as
// wcscmp orders the wide keys, in well under half the room.
constexpr std::uint32_t kTwoByteBase = 0x80;
constexpr std::uint32_t kThreeByteBase = kTwoByteBase + 0x4000;
constexpr std::uint32_t kFiveByteBase = kThreeByteBase + 0x3F0000;
constexpr std::size_t kMostBytesPerWeight = 5;

unsigned char* PackWeight(std::uint32_t weight, unsigned char* out) {
    if (weight < kTwoByteBase) {
        *out++ = static_cast<unsigned char>(weight);
    } else if (weight < kThreeByteBase) {
        const std::uint32_t w = weight - kTwoByteBase;  // 14 bits
        *out++ = static_cast<unsigned char>(0x80 | (w >> 8));
        *out++ = static_cast<unsigned char>(w);
    } else if (weight < kFiveByteBase) {
        const std::uint32_t w = weight - kThreeByteBase;  // below 0x3F0000
        *out++ = static_cast<unsigned char>(0xC0 + (w >> 16));
        *out++ = static_cast<unsigned char>(w >> 8);
        *out++ = static_cast<unsigned char>(w);
    } else {
        *out++ = 0xFF;
        for (int shift = 24; shift >= 0; shift -= 8) *out++ = static_cast<unsigned char>(weight >> shift);
    }
    return out;
}

}  // namespace

std::string_view CollationKeyMaker::KeyOf(const std::wstring& text) {
    m_wide.resize(std::max(m_wide.size(), text.size() * 8 + 16));
    std::size_t length = std::wcsxfrm(m_wide.data(), text.c_str(), m_wide.size());
    if (length >= m_wide.size()) {
        m_wide.resize(length + 1);
        length = std::wcsxfrm(m_wide.data(), text.c_str(), m_wide.size());
    }
    m_bytes.resize(std::max(m_bytes.size(), length * kMostBytesPerWeight));
    auto* const begin = reinterpret_cast<unsigned char*>(m_bytes.data());
    unsigned char* end = begin;
    // The levels are separated by the weight 1; the lead ends with the first of them.
    // Packed weights are prefix-free, so a lead can only be a prefix of another key's
    // lead where that key holds the same weights, its own first 1 included.
    m_leadLength = 0;
    for (std::size_t k = 0; k < length; ++k) {
        end = PackWeight(static_cast<std::uint32_t>(m_wide[k]), end);
        if (m_leadLength == 0 && m_wide[k] == 1) m_leadLength = static_cast<std::size_t>(end - begin);
    }
    if (m_leadLength == 0) m_leadLength = static_cast<std::size_t>(end - begin);
    return std::string_view(m_bytes.data(), static_cast<std::size_t>(end - begin));
}

}  // namespace quillmark::ui
