#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "platform/file_system.h"
#include "platform/letter_case_table_posix.h"
#include "platform/utf8.h"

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

TEST(Names, FoldLetterCaseAsAFileSystemThatIgnoresCase) {
    struct Row {
        const char* label;
        std::string name;
        std::string expected;
    };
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
        EXPECT_EQ(FoldLetterCase(row.expected), row.expected);
    }
}

std::string Utf8(char32_t code) {
    std::string bytes;
    AppendUtf8(bytes, code);
    return bytes;
}

bool IsSurrogate(char32_t code) { return code >= 0xD800 && code <= 0xDFFF; }

// The simple case folding of Unicode's own file (statuses C and S), from Debian's
// unicode-data, which scripts/lib.sh installs with the test packages.
struct CaseFolding {
    std::string version;
    std::map<char32_t, char32_t> simple;
};

CaseFolding ReadCaseFolding() {
    CaseFolding folding;
    std::ifstream file(QUILLMARK_CASE_FOLDING);
    for (std::string line; std::getline(file, line);) {
        if (folding.version.empty() && line.find("# CaseFolding-") == 0) {
            folding.version = line.substr(14, line.find(".txt") - 14);
        }
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        std::string code, status, mapping;
        if (!std::getline(fields, code, ';') || !std::getline(fields, status, ';') ||
            !std::getline(fields, mapping, ';')) {
            continue;
        }
        if (status == " C" || status == " S") {
            folding.simple[static_cast<char32_t>(std::stoul(code, nullptr, 16))] =
                static_cast<char32_t>(std::stoul(mapping, nullptr, 16));
        }
    }
    return folding;
}

TEST(Names, FoldLetterCaseIsUnicodesSimpleCaseFoldingForEveryCodePoint) {
    const CaseFolding folding = ReadCaseFolding();
    ASSERT_FALSE(folding.simple.empty()) << "cannot read " << QUILLMARK_CASE_FOLDING
                                         << ": install unicode-data (scripts/lib.sh installs it for the tests)";
    // A newer Unicode in Debian asks for the table to be made again.
    EXPECT_EQ(folding.version, kLetterCaseUnicodeVersion) << "run scripts/make-letter-case";
    int wrong = 0;
    for (char32_t code = 0; code <= 0x10FFFF; ++code) {
        if (IsSurrogate(code)) continue;
        const auto found = folding.simple.find(code);
        const char32_t expected = found == folding.simple.end() ? code : found->second;
        if (FoldLetterCase(Utf8(code)) != Utf8(expected) && ++wrong <= 10) {
            ADD_FAILURE() << "U+" << std::hex << std::uppercase << static_cast<std::uint32_t>(code) << " folds to "
                          << FoldLetterCase(Utf8(code)) << ", CaseFolding.txt gives U+"
                          << static_cast<std::uint32_t>(expected);
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(Names, FoldingTwiceEqualsFoldingOnceForEveryCodePoint) {
    int wrong = 0;
    for (char32_t code = 0; code <= 0x10FFFF; ++code) {
        // A surrogate's three bytes are not UTF-8: they stay as they are.
        const std::string once = FoldLetterCase(Utf8(code));
        if (FoldLetterCase(once) != once && ++wrong <= 10) {
            ADD_FAILURE() << "U+" << std::hex << std::uppercase << static_cast<std::uint32_t>(code);
        }
        if (IsSurrogate(code)) {
            EXPECT_EQ(once, Utf8(code));
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Unicode folds Cherokee to its capitals (the small letters came later), and the
// names that a file system ignoring case takes for one are one name here too
// (found by fuzz/names_fuzzer: U+13DC folded to U+ABAC, and U+ABAC back).
TEST(Names, CherokeeFoldsToItsCapitals) {
    const std::string capital = "\xE1\x8F\x9C";  // U+13DC
    const std::string small = "\xEA\xAE\xAC";    // U+ABAC
    EXPECT_EQ(FoldLetterCase(capital), capital);
    EXPECT_EQ(FoldLetterCase(small), capital);
    EXPECT_EQ(FoldLetterCase("\xE1\x8F\xB8"), "\xE1\x8F\xB0");  // U+13F8 -> U+13F0
    EXPECT_TRUE(SameNameButForLetterCase(capital + ".txt", small + ".TXT"));
    EXPECT_EQ(FoldLetterCase(small), FoldLetterCase(capital));
}

// Each name before the next, as Windows' own file system lists a folder: UTF-16
// units in upper case, compared as numbers.
TEST(ListingOrder, IsThatOfUpperCaseUtf16UnitsWithStrayBytesAmongTheSurrogates) {
    const std::vector<std::string> ordered = {
        "",
        "!",
        "1.jpg",
        "10.jpg",
        "2.jpg",
        "A",
        "a.txt",                       // "A" < "A.TXT"
        "AB",                          // 'B' (0x42) before '_' (0x5F): upper case, not lower
        "a_b",
        "IMG_0001.jpg",
        "img_0002.JPG",
        "IMG_0012.jpg",
        "z",
        "\xC3\xA9",                    // U+00E9, upper U+00C9
        "\xC3\xBF",                    // U+00FF, upper U+0178
        "\xE6\x8A\xA5\xE5\x91\x8A",    // U+62A5
        "\xED\x9F\xBB",                // U+D7FB
        "\xF0\x9F\x98\x80",            // U+1F600: units D83D DE00, before U+E000 in UTF-16
        "\x80",                        // a stray byte: U+DC80
        "\xFF",                        // U+DCFF
        "\xEE\x80\x80",                // U+E000
        "\xEF\xBC\xA1",                // U+FF21, full-width A
    };
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        for (std::size_t j = 0; j < ordered.size(); ++j) {
            SCOPED_TRACE(ordered[i] + " against " + ordered[j]);
            const int expected = i < j ? -1 : i > j ? 1 : 0;
            EXPECT_EQ(CompareInListingOrder(ordered[i], ordered[j]), expected);
            EXPECT_EQ(CompareInListingOrder(DecodeName(ordered[i]), DecodeName(ordered[j])), expected);
        }
    }
    // Names alike but for letter case, which one folder of Windows never holds
    // together, are still in one order: that of their bytes.
    EXPECT_LT(CompareInListingOrder("ABC", "abc"), 0);
    EXPECT_LT(CompareInListingOrder(u"ABC", u"abc"), 0);
    EXPECT_EQ(CompareInListingOrder("abc", "abc"), 0);
}

TEST(ListingOrder, TheBytesAndTheirUnitsAgreeOnRandomNames) {
    // Both spellings of a name sort alike, so that the window's names and the
    // command line's bytes give one order.
    std::mt19937 random(7);
    const std::vector<std::string> pieces = {"a", "A", "_", "1", "\xC3\xA9", "\xC3\x89", "\xFF", "\xC3",
                                             "\xF0\x9F\x98\x80", "\xEF\xBC\xA1", "\xCE\xA3", "\xCF\x83", "."};
    std::uniform_int_distribution<std::size_t> piece(0, pieces.size() - 1), length(0, 5);
    for (int round = 0; round < 20000; ++round) {
        std::string a, b;
        for (std::size_t n = length(random); n > 0; --n) a += pieces[piece(random)];
        for (std::size_t n = length(random); n > 0; --n) b += pieces[piece(random)];
        SCOPED_TRACE(a + " against " + b);
        ASSERT_EQ(CompareInListingOrder(a, b), CompareInListingOrder(DecodeName(a), DecodeName(b)));
    }
}

}  // namespace
}  // namespace quillmark::platform
