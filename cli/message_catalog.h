// A compiled gettext catalog (.mo) read from memory, for systems without a gettext
// of their own. Any fault in the bytes leaves the catalog empty, so that the
// messages stay in English instead of the program failing.
#pragma once

#include <cstdint>
#include <string_view>

namespace quillmark::cli {

class MessageCatalog {
public:
    // Takes the catalog in bytes, which must stay valid as long as the catalog is
    // used: the translations are handed out as pointers into them. A catalog that
    // fails any check (its header, its byte order, a string outside the bytes, keys
    // out of order, a charset other than UTF-8) gives false and is left empty.
    bool Load(std::string_view bytes);

    // The translation of a message, or nullptr when the catalog has none.
    const char* Find(std::string_view english) const;
    // The translation of a message with a plural, in the form for count, or nullptr.
    const char* FindPlural(std::string_view singular, unsigned long count) const;

private:
    std::string_view Original(std::uint32_t index) const;
    std::string_view Translation(std::uint32_t index) const;
    std::uint32_t Word(std::size_t offset) const;
    // The index of the key (its singular part), or m_count when it is absent.
    std::uint32_t Lookup(std::string_view key) const;
    void ReadPluralRule();

    enum class PluralRule { none, alwaysFirst, oneOther, zeroOrOneOther };

    std::string_view m_bytes;
    bool m_bigEndian = false;
    std::uint32_t m_count = 0;
    std::uint32_t m_originals = 0;
    std::uint32_t m_translations = 0;
    PluralRule m_pluralRule = PluralRule::none;
};

}  // namespace quillmark::cli
