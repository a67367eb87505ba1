/*
 * Computes CRC-32 from tables built at compile time. Whole blocks of eight bytes go through all
 * eight tables at once, and the up to seven bytes left over go singly through the first.
 */
#include "platform/crc32.h"

#include <array>
#include <cstddef>

namespace quillmark::platform {
namespace {

// Eight bytes a step with eight tables: a line of the journal is sealed for a small
// part of what its rename costs.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr CrcTables MakeCrcTables() {
    CrcTables tables{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit) value = (value & 1) != 0 ? 0xEDB88320u ^ (value >> 1) : value >> 1;
        tables[0][i] = value;
    }
    // Table t holds what a byte contributes once t zero bytes have followed it, so each table is
    // derived from the one before.
    for (std::size_t t = 1; t < 8; ++t) {
        for (std::uint32_t i = 0; i < 256; ++i) {
            tables[t][i] = (tables[t - 1][i] >> 8) ^ tables[0][tables[t - 1][i] & 0xFF];
        }
    }
    return tables;
}
constexpr CrcTables kCrc = MakeCrcTables();

}  // namespace

std::uint32_t Crc32(std::string_view bytes, std::uint32_t before) {
    // Undoes the closing inversion of the earlier call, so pieces chain; empty input returns
    // `before` unchanged.
    std::uint32_t crc = before ^ 0xFFFFFFFFu;
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t left = bytes.size();
    for (; left >= 8; left -= 8, at += 8) {
        const std::uint32_t low = crc ^ (std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 |
                                         std::uint32_t{at[2]} << 16 | std::uint32_t{at[3]} << 24);
        // The block's first byte has seven after it, hence table 7; its last has none, hence table
        // 0.
        crc = kCrc[7][low & 0xFF] ^ kCrc[6][(low >> 8) & 0xFF] ^ kCrc[5][(low >> 16) & 0xFF] ^ kCrc[4][low >> 24] ^
              kCrc[3][at[4]] ^ kCrc[2][at[5]] ^ kCrc[1][at[6]] ^ kCrc[0][at[7]];
    }
    for (; left > 0; --left, ++at) crc = kCrc[0][(crc ^ *at) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

}  // namespace quillmark::platform
