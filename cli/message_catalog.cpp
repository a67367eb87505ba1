/*
 * Checks a compiled gettext catalog in memory once, then answers lookups by binary search in its
 * sorted key table, handing out pointers instead of copies. Load makes the bounds, order and
 * charset checks up front; Word, Original and Translation rely on them and check nothing
 * themselves. Both kinds of lookup turn a key into an index through Lookup, then the index into
 * the translation's bytes. A count of zero marks the empty catalog, which answers every lookup
 * with nullptr.
 */
#include "cli/message_catalog.h"

#include <string>

namespace quillmark::cli {
namespace {

constexpr std::uint32_t kMagic = 0x950412de;
// The same four bytes in reverse, which is what Load's little-endian first read sees in a
// big-endian catalog.
constexpr std::uint32_t kMagicSwapped = 0xde120495;
constexpr std::size_t kHeaderWords = 7;

// The singular part of a key: a key with a plural holds both, separated by a zero byte.
std::string_view Singular(std::string_view key) { return key.substr(0, key.find('\0')); }

// The value of a header field ("Plural-Forms: ...\n"), or an empty view.
std::string_view HeaderField(std::string_view header, std::string_view name) {
    for (std::size_t at = 0; at < header.size();) {
        std::size_t end = header.find('\n', at);
        if (end == std::string_view::npos) end = header.size();
        std::string_view line = header.substr(at, end - at);
        // The length test comes first so that the character after the name can be read. The value
        // keeps the blank after the colon, which callers take out with WithoutSpaces.
        if (line.size() > name.size() && line.substr(0, name.size()) == name && line[name.size()] == ':') {
            return line.substr(name.size() + 1);
        }
        at = end + 1;
    }
    return {};
}

std::string WithoutSpaces(std::string_view text) {
    std::string result;
    for (char c : text) {
        if (c != ' ' && c != '\t') result.push_back(c);
    }
    return result;
}

}  // namespace

// Builds the value from its most significant byte down: in a little-endian catalog the bytes de 12
// 04 95 are taken last to first and give 0x950412de. The caller must know that all four bytes lie
// inside m_bytes.
std::uint32_t MessageCatalog::Word(std::size_t offset) const {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const auto byte = static_cast<unsigned char>(m_bytes[offset + static_cast<std::size_t>(m_bigEndian ? i : 3 - i)]);
        value = (value << 8) | byte;
    }
    return value;
}

bool MessageCatalog::Load(std::string_view bytes) {
    *this = MessageCatalog();
    m_bytes = bytes;
    auto reject = [this] {
        *this = MessageCatalog();
        return false;
    };
    if (bytes.size() < kHeaderWords * 4) return reject();
    // The reset above left m_bigEndian false, so this word is read as little-endian; the later
    // ones follow the order found here.
    const std::uint32_t magic = Word(0);
    if (magic == kMagicSwapped) {
        m_bigEndian = true;
    } else if (magic != kMagic) {
        return reject();
    }
    // Revision 1 adds strings that depend on the system, which these catalogs never
    // hold; any later major revision may change the layout.
    if ((Word(4) >> 16) > 1) return reject();
    m_count = Word(8);
    m_originals = Word(12);
    m_translations = Word(16);
    // In 64 bits, because a damaged count times 8 can pass 32 bits and wrap to a size that seems
    // to fit.
    const std::uint64_t tableBytes = std::uint64_t{m_count} * 8;
    if (m_originals + tableBytes > bytes.size() || m_translations + tableBytes > bytes.size()) return reject();
    for (std::uint32_t table : {m_originals, m_translations}) {
        for (std::uint32_t i = 0; i < m_count; ++i) {
            const std::uint64_t length = Word(table + std::size_t{i} * 8);
            const std::uint64_t offset = Word(table + std::size_t{i} * 8 + 4);
            // Each string is followed by a zero byte, which the pointers handed out rely on.
            if (offset + length >= bytes.size() || bytes[offset + length] != '\0') return reject();
        }
    }
    // Lookup's binary search needs strictly rising singular parts, so a duplicate key is refused
    // as well.
    for (std::uint32_t i = 1; i < m_count; ++i) {
        if (!(Singular(Original(i - 1)) < Singular(Original(i)))) return reject();
    }
    // The header is the translation of the empty key. A catalog without entries is refused here
    // too: Lookup returns 0, which equals m_count.
    const std::uint32_t header = Lookup({});
    if (header == m_count) return reject();
    const std::string contentType = WithoutSpaces(HeaderField(Translation(header), "Content-Type"));
    if (contentType.find("charset=UTF-8") == std::string::npos) return reject();
    ReadPluralRule();
    return true;
}

// A table entry is two words, the length and then the offset, the reverse of the order substr
// takes.
std::string_view MessageCatalog::Original(std::uint32_t index) const {
    const std::size_t entry = m_originals + std::size_t{index} * 8;
    return m_bytes.substr(Word(entry + 4), Word(entry));
}

std::string_view MessageCatalog::Translation(std::uint32_t index) const {
    const std::size_t entry = m_translations + std::size_t{index} * 8;
    return m_bytes.substr(Word(entry + 4), Word(entry));
}

std::uint32_t MessageCatalog::Lookup(std::string_view key) const {
    std::uint32_t low = 0;
    std::uint32_t high = m_count;
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        // Comparing the singular part alone lets "file" find an entry stored as "file", a zero
        // byte and "files".
        const std::string_view candidate = Singular(Original(middle));
        if (candidate < key) {
            low = middle + 1;
        } else if (key < candidate) {
            high = middle;
        } else {
            return middle;
        }
    }
    return m_count;
}

// Plural rules are expressions in C; the few that catalogs of one or two forms use
// are recognised by their text, and a catalog with any other gets no plural
// translations at all rather than wrong ones.
void MessageCatalog::ReadPluralRule() {
    // For example, "nplurals=2; plural=(n != 1);" is compared as "nplurals=2;plural=(n!=1)".
    std::string rule = WithoutSpaces(HeaderField(Translation(Lookup({})), "Plural-Forms"));
    while (!rule.empty() && rule.back() == ';') rule.pop_back();
    if (rule.empty()) {
        m_pluralRule = PluralRule::oneOther;  // gettext's own default
    } else if (rule == "nplurals=1;plural=0") {
        m_pluralRule = PluralRule::alwaysFirst;
    } else if (rule == "nplurals=2;plural=(n!=1)" || rule == "nplurals=2;plural=n!=1") {
        m_pluralRule = PluralRule::oneOther;
    } else if (rule == "nplurals=2;plural=(n>1)" || rule == "nplurals=2;plural=n>1") {
        m_pluralRule = PluralRule::zeroOrOneOther;
    } else {
        m_pluralRule = PluralRule::none;
    }
}

const char* MessageCatalog::Find(std::string_view english) const {
    // The empty key would find the header, which is no message.
    if (m_count == 0 || english.empty()) return nullptr;
    const std::uint32_t index = Lookup(english);
    if (index == m_count) return nullptr;
    const std::string_view translation = Translation(index);
    return translation.empty() ? nullptr : translation.data();
}

const char* MessageCatalog::FindPlural(std::string_view singular, unsigned long count) const {
    if (m_count == 0 || singular.empty()) return nullptr;
    std::size_t form = 0;
    switch (m_pluralRule) {
        case PluralRule::none: return nullptr;
        case PluralRule::alwaysFirst: form = 0; break;
        case PluralRule::oneOther: form = count != 1 ? 1 : 0; break;
        case PluralRule::zeroOrOneOther: form = count > 1 ? 1 : 0; break;
    }
    const std::uint32_t index = Lookup(singular);
    if (index == m_count) return nullptr;
    std::string_view forms = Translation(index);
    // Forms lie one after another, separated by zero bytes. With oneOther and a count of 5, form
    // is 1 and one step moves past the first form; a translation that has too few forms gives
    // nullptr.
    for (; form > 0; --form) {
        const std::size_t end = forms.find('\0');
        if (end == std::string_view::npos) return nullptr;
        forms.remove_prefix(end + 1);
    }
    return forms.empty() ? nullptr : forms.data();
}

}  // namespace quillmark::cli
