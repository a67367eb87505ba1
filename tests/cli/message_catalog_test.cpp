// The reader of compiled catalogs: both byte orders, the plural forms, the
// build's own catalog, and damaged catalogs, which must read as empty.
#include "cli/message_catalog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "zh_catalog.h"

namespace quillmark::cli {
namespace {

// The translation of the empty key. Its one plural rule picks form 0 for every count, so a catalog
// built with it needs a single form per message.
constexpr const char kUtf8Header[] = "Content-Type: text/plain; charset=UTF-8\nPlural-Forms: nplurals=1; plural=0;\n";

struct Message {
    std::string key;          // a key with a plural holds singular '\0' plural
    std::string translation;  // plural forms separated by '\0'
};

// Overwrites four bytes that must already be there: the string does not grow here, so the caller
// sizes it first. Big-endian begins with a shift of 24 and little-endian with 0, so 0x950412de is
// stored as 95 04 12 de or as de 12 04 95.
void PutWord(std::string& bytes, std::size_t at, std::uint32_t value, bool bigEndian) {
    for (int i = 0; i < 4; ++i) {
        const int shift = bigEndian ? 24 - 8 * i : 8 * i;
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> shift) & 0xFF);
    }
}

// A catalog as msgfmt lays it out: the header, the two tables of (length,
// offset), no hash table, then the strings, each followed by a zero byte. The
// messages are written in the order given.
std::string MakeCatalog(const std::vector<Message>& messages, bool bigEndian = false) {
    const auto count = static_cast<std::uint32_t>(messages.size());
    // 28 bytes of header, then 8 bytes for each message in each of the two tables. With four
    // messages the strings begin at 28 + 64 = 92. Words not written below stay zero, among them
    // the revision at 4 and the hash table's size at 20.
    std::string bytes(28 + 16 * std::size_t{count}, '\0');
    // The magic number goes through the same byte order as the other words, which is how a reader
    // can tell the two orders apart.
    PutWord(bytes, 0, 0x950412de, bigEndian);
    PutWord(bytes, 8, count, bigEndian);
    PutWord(bytes, 12, 28, bigEndian);
    PutWord(bytes, 16, 28 + 8 * count, bigEndian);
    PutWord(bytes, 24, 28 + 16 * count, bigEndian);
    for (std::size_t table = 0; table < 2; ++table) {
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::string& text = table == 0 ? messages[i].key : messages[i].translation;
            // The keys' table comes first and the translations' follows it directly. With four
            // messages, the translation of message 2 has its entry at 28 + 8 * (4 + 2) = 76.
            const std::size_t entry = 28 + 8 * (table * count + i);
            PutWord(bytes, entry, static_cast<std::uint32_t>(text.size()), bigEndian);
            // The end of the bytes so far is where this string will start, so the offset has to be
            // written before the append. The length beside it leaves out the closing zero byte.
            PutWord(bytes, entry + 4, static_cast<std::uint32_t>(bytes.size()), bigEndian);
            bytes.append(text).push_back('\0');
        }
    }
    return bytes;
}

// The zero byte is added as a char, because a literal holding one would be cut there when turned
// into a string. Serves for keys (singular, plural) and for translations (form 0, form 1) alike.
std::string Plural(std::string_view a, std::string_view b) { return std::string(a) + '\0' + std::string(b); }

// The damage cases below count on these places: entry 0 is the header and entry 1 is "Hello". A
// message put in between would make them patch another string.
std::vector<Message> Messages(std::string header = kUtf8Header) {
    // In the order of their keys' bytes, as msgfmt writes them.
    return {{"", header}, {"Hello", "你好"}, {"Zebra", "斑马"}, {Plural("{1} file", "{1} files"), "{1} 个文件"}};
}

// Turns a missing translation into text, so that a failed expectation prints it and no std::string
// is made from a null pointer.
std::string Found(const char* text) { return text != nullptr ? text : "(none)"; }

TEST(MessageCatalog, FindsMessagesInEitherByteOrder) {
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const std::string bytes = MakeCatalog(Messages(), bigEndian);
        MessageCatalog catalog;
        ASSERT_TRUE(catalog.Load(bytes));
        EXPECT_EQ(Found(catalog.Find("Hello")), "你好");
        EXPECT_EQ(Found(catalog.Find("Zebra")), "斑马");
        // The stored key is "{1} file", a zero byte, "{1} files"; a lookup gives the singular
        // alone, with or without a count.
        EXPECT_EQ(Found(catalog.Find("{1} file")), "{1} 个文件");
        EXPECT_EQ(Found(catalog.FindPlural("{1} file", 7)), "{1} 个文件");
        // One key is a beginning of "Hello" and the other goes on after it, so a comparison over
        // the shorter length only would wrongly find both.
        EXPECT_EQ(Found(catalog.Find("Hell")), "(none)");
        EXPECT_EQ(Found(catalog.Find("Hello!")), "(none)");
        EXPECT_EQ(Found(catalog.Find("")), "(none)");  // the header is no message
        EXPECT_EQ(Found(catalog.FindPlural("Nothing", 1)), "(none)");
    }
}

TEST(MessageCatalog, ChoosesThePluralFormByTheCatalogsRule) {
    struct Case {
        const char* rule;
        unsigned long count;
        std::string expected;
    };
    // The translation holds form 0, "one", and form 1, "other". The rules n != 1 and n > 1 part at
    // zero: 0 != 1 is true and gives "other", while 0 > 1 is false and gives "one".
    const Case cases[] = {
        {"nplurals=1; plural=0;", 0, "one"},
        {"nplurals=1; plural=0;", 1, "one"},
        {"nplurals=1; plural=0;", 2, "one"},
        {"nplurals=2; plural=(n != 1);", 1, "one"},
        {"nplurals=2; plural=(n != 1);", 0, "other"},
        {"nplurals=2; plural=n != 1;", 2, "other"},
        {"nplurals=2; plural=(n > 1);", 0, "one"},
        {"nplurals=2; plural=(n > 1);", 2, "other"},
        {"", 1, "one"},  // without the field, gettext's default of n != 1
        {"", 5, "other"},
        {"nplurals=3; plural=(n==1 ? 0 : n==2 ? 1 : 2);", 1, "(none)"},  // a rule it cannot read: no translation
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rule) + " n=" + std::to_string(c.count));
        std::string header = "Content-Type: text/plain; charset=UTF-8\n";
        // An empty rule leaves the whole field out of the header, rather than writing it without a
        // value.
        if (*c.rule != '\0') header += std::string("Plural-Forms: ") + c.rule + "\n";
        const std::string bytes = MakeCatalog({{"", header}, {Plural("a", "b"), Plural("one", "other")}});
        MessageCatalog catalog;
        // Loading succeeds even with the rule of three forms that cannot be read; only the plural
        // lookup then finds nothing.
        ASSERT_TRUE(catalog.Load(bytes));
        EXPECT_EQ(Found(catalog.FindPlural("a", c.count)), c.expected);
    }
    // A translation with fewer forms than its rule asks for gives none.
    const std::string bytes = MakeCatalog({{"", "Content-Type: text/plain; charset=UTF-8\n"}, {Plural("a", "b"), "one"}});
    // The header has no rule, so n != 1 applies and a count of 2 asks for form 1, but the
    // translation ends after form 0. The lookup must not read on into the bytes behind it.
    MessageCatalog catalog;
    ASSERT_TRUE(catalog.Load(bytes));
    EXPECT_EQ(Found(catalog.FindPlural("a", 2)), "(none)");
}

TEST(MessageCatalog, ReadsTheCatalogThatTheBuildMakes) {
    MessageCatalog catalog;
    // The size is passed along because the catalog is full of zero bytes, at the first of which a
    // plain C string would end. sizeof gives the whole length only while kZhCatalog is an array
    // and not a pointer.
    ASSERT_TRUE(catalog.Load({reinterpret_cast<const char*>(kZhCatalog), sizeof kZhCatalog}));
    EXPECT_EQ(Found(catalog.Find("Access to %1 was denied.")), "拒绝访问 %1。");
    EXPECT_EQ(Found(catalog.FindPlural("{1} file: {2} renamed, {3} unchanged, {4} failed.", 2)),
              "共 {1} 个文件：已改名 {2} 个，不变 {3} 个，失败 {4} 个。");
    EXPECT_EQ(Found(catalog.Find("No such message")), "(none)");
}

TEST(MessageCatalog, ADamagedCatalogReadsAsEmpty) {
    const std::string good = MakeCatalog(Messages());
    struct Case {
        const char* label;
        std::function<void(std::string&)> damage;
    };
    // The patches write little-endian words, as MakeCatalog does by default. The keys' table
    // starts at 28, so 28 + 8 is the length of "Hello" and 4 more its offset. The huge values also
    // catch sums made in 32 bits: a table at 0xFFFFFFF0 with 32 bytes would wrap to end at 16,
    // seemingly inside. "你好" takes six bytes in UTF-8, so 6 past its start is its zero byte.
    const Case cases[] = {
        {"empty", [](std::string& b) { b.clear(); }},
        {"header cut short", [](std::string& b) { b.resize(27); }},
        {"not a catalog", [](std::string& b) { b[0] = 'X'; }},
        {"a later major revision", [](std::string& b) { PutWord(b, 4, 2u << 16, false); }},
        {"more messages than the bytes hold", [](std::string& b) { PutWord(b, 8, 0xFFFFFFFF, false); }},
        {"a table outside the bytes", [](std::string& b) { PutWord(b, 16, 0xFFFFFFF0, false); }},
        {"a string outside the bytes", [](std::string& b) { PutWord(b, 28 + 8 + 4, 0xFFFFFFF0, false); }},
        {"a string longer than the bytes", [](std::string& b) { PutWord(b, 28 + 8, 0xFFFFFFFF, false); }},
        {"a string without its zero byte", [](std::string& b) { b[b.find("你好") + 6] = 'x'; }},
        {"keys out of order", [](std::string& b) { b = MakeCatalog({Messages()[0], Messages()[2], Messages()[1]}); }},
        {"no header", [](std::string& b) { b = MakeCatalog({Messages()[1]}); }},
        {"another charset", [](std::string& b) {
             // This header lacks the plural rule as well, but the test of plural forms loads a
             // catalog without one, so the charset is what gets this one refused.
             b = MakeCatalog(Messages("Content-Type: text/plain; charset=GB2312\n"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string bytes = good;
        c.damage(bytes);
        MessageCatalog catalog;
        // A refused catalog must still answer lookups, with null, even for messages whose own
        // bytes were not damaged.
        EXPECT_FALSE(catalog.Load(bytes));
        EXPECT_EQ(catalog.Find("Hello"), nullptr);
        EXPECT_EQ(catalog.FindPlural("{1} file", 2), nullptr);
    }
    // Cut anywhere, the last string loses its zero byte at least.
    for (std::size_t size = 0; size < good.size(); ++size) {
        MessageCatalog catalog;
        EXPECT_FALSE(catalog.Load(std::string_view(good).substr(0, size))) << "cut at " << size;
    }
}

}  // namespace
}  // namespace quillmark::cli
