// CRC-32 as zip and PNG have it: the known check values, every byte value at every
// place of the eight-byte steps, and a text sealed piece by piece.
#include "platform/crc32.h"

#include <gtest/gtest.h>

#include <string>

namespace quillmark::platform {
namespace {

using namespace std::string_literals;

// One bit at a time, as the polynomial defines it.
std::uint32_t BitByBit(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFu;
}

TEST(Crc32, GivesTheKnownValues) {
    struct Row {
        const char* label;
        std::string bytes;
        std::uint32_t expected;
    };
    const Row rows[] = {
        {"nothing", "", 0x00000000u},
        {"one byte", "a", 0xE8B7BE43u},
        {"the check string", "123456789", 0xCBF43926u},
        {"a sentence", "The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(Crc32(row.bytes), row.expected);
    }
}

TEST(Crc32, EveryByteValueAtEveryPlaceGivesWhatTheDefinitionGives) {
    std::string bytes;
    for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
    for (std::size_t length = 0; length <= 17; ++length) {
        for (std::size_t from = 0; from + length <= bytes.size(); from += 7) {
            const std::string_view piece = std::string_view(bytes).substr(from, length);
            ASSERT_EQ(Crc32(piece), BitByBit(piece)) << "length " << length << " from " << from;
        }
    }
}

TEST(Crc32, TakesOnFromTheBytesBefore) {
    const std::string text = "quillmark-journal 2 \0\xe7\x85\xa7\xe7\x89\x87 end of the line"s;
    const std::string_view whole(text);
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(Crc32(whole.substr(cut), Crc32(whole.substr(0, cut))), Crc32(whole));
    }
}

}  // namespace
}  // namespace quillmark::platform
