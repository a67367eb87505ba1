// CRC-32 with the polynomial of zip and PNG, which seals the journal's lines and the
// record of a letter-case rename.
#pragma once

#include <cstdint>
#include <string_view>

namespace quillmark::platform {

// The CRC-32 of the bytes, taken on from `before` (the CRC-32 of the bytes before
// them), so that a text can be sealed piece by piece.
std::uint32_t Crc32(std::string_view bytes, std::uint32_t before = 0);

}  // namespace quillmark::platform
