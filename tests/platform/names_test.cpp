/*
 * Checks, on platforms other than Windows, how file names pass between raw bytes and UTF-16 and
 * how their letter case is folded. DecodeName and EncodeName are tested as a pair, first on chosen
 * byte strings and then on random ones, and FoldLetterCase is tested directly on bytes.
 */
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
    // An undecodable byte becomes the unit 0xDC00 plus its value, so E9 gives DCE9. These lone low
    // surrogates never come from valid UTF-8, which lets EncodeName turn them back into the same
    // bytes.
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
    // The fixed seed repeats the same names on every run, so a reported round number can be
    // reproduced.
    std::mt19937 random(20261216);
    // Bytes drawn mostly from the interesting ranges: ASCII, lead and continuation bytes.
    const std::string alphabet = "a.\x80\xBF\xC2\xDF\xE0\xE6\xED\xEF\xF0\xF4\xF5\xFF\xA0\x9F\x90\x8A";
    for (int round = 0; round < 20000; ++round) {
        std::string bytes(random() % 12, '\0');
        for (char& byte : bytes) {
            byte = random() % 4 == 0 ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()];
        }
        // One draw in four takes any byte value, zero included, and a POSIX file name cannot hold
        // a zero byte.
        if (bytes.find('\0') != std::string::npos) continue;
        std::u16string name = DecodeName(bytes);
        ASSERT_EQ(EncodeName(name), bytes) << "round " << round;
    }
}

TEST(Names, FoldLetterCaseAsAFileSystemThatIgnoresCase) {
    struct Row {
        const char* label;
        std::string name;
        std::string expected;
    };
    // A fold may change the length in bytes: E1 BA 9E, three bytes, becomes C3 9F, two.
    const std::vector<Row> rows = {
        {"ASCII", "ABC.Txt", "abc.txt"},
        {"Latin-1", "\xC3\x84RGER.TXT", "\xC3\xA4rger.txt"},                           // Ärger
        {"Greek, final sigma too", "\xCE\xA3\xCE\xB1\xCF\x82", "\xCF\x83\xCE\xB1\xCF\x83"},  // Σας
        {"Cyrillic", "\xD0\x9F\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0", "\xD0\xBF\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0"},  // Папка
        {"capital sharp s to one letter", "\xE1\xBA\x9E", "\xC3\x9F"},              // ẞ -> ß, not "ss"
        {"full-width letters", "\xEF\xBC\xA1", "\xEF\xBD\x81"},                   // Ａ -> ａ
        {"outside the basic plane", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},     // Deseret
        {"no letter case", "\xE6\x8A\xA5\xE5\x91\x8A 1.txt", "\xE6\x8A\xA5\xE5\x91\x8A 1.txt"},
        {"stray bytes stay", "A\xC3\xFF\xC4", "a\xC3\xFF\xC4"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(FoldLetterCase(row.name), row.expected);
        // A folded name must fold to itself, or two foldings of one name could differ.
        EXPECT_EQ(FoldLetterCase(row.expected), row.expected);
    }
}

}  // namespace
}  // namespace quillmark::platform
#endif
