#include <gtest/gtest.h>

#include <random>

#include "platform/file_system.h"

#if !defined(_WIN32)
namespace quillmark::platform {
namespace {

TEST(Names, DecodeValidUtf8AndEscapeEveryOtherByte) {
    struct Row {
        std::string bytes;
        std::u16string expected;
    };
    const std::vector<Row> rows = {
        {"plain.txt", u"plain.txt"},
        {"\xE6\x8A\xA5\xE5\x91\x8A.docx", u"报告.docx"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"caf\xE9", u"caf\xDCE9"},                         // a Latin-1 byte
        {"\xC0\xAF", u"\xDCC0\xDCAF"},                     // overlong
        {"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},           // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"}, // above U+10FFFF
        {"\xE6\x8A", u"\xDCE6\xDC8A"},                     // cut off
        {"\x80x", u"\xDC80x"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bytes);
        EXPECT_EQ(DecodeName(row.bytes), row.expected);
        EXPECT_EQ(EncodeName(row.expected), row.bytes);
    }
}

TEST(Names, EveryByteStringSurvivesTheRoundTrip) {
    std::mt19937 random(20261216);
    // Bytes drawn mostly from the interesting ranges: ASCII, lead and continuation bytes.
    const std::string alphabet = "a.\x80\xBF\xC2\xDF\xE0\xE6\xED\xEF\xF0\xF4\xF5\xFF\xA0\x9F\x90\x8A";
    for (int round = 0; round < 20000; ++round) {
        std::string bytes(random() % 12, '\0');
        for (char& byte : bytes) {
            byte = random() % 4 == 0 ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()];
        }
        if (bytes.find('\0') != std::string::npos) continue;
        std::u16string name = DecodeName(bytes);
        ASSERT_EQ(EncodeName(name), bytes) << "round " << round;
    }
}

}  // namespace
}  // namespace quillmark::platform
#endif
