/*
 * Checks addresses by their text alone and builds file addresses from paths. The two fit together:
 * FileAddressOf writes "?" and "#" as %3F and %23, so a page with such a name still passes
 * IsWebAddress, which refuses the bare characters in a file address.
 */
#include "platform/web_address.h"

#include <algorithm>

#include "platform/file_system.h"

namespace quillmark::platform {

namespace {

// Whether text begins (or, with atEnd, ends) with the ASCII word in any letter case.
bool HasWord(std::u16string_view text, std::u16string_view word, bool atEnd) {
    if (text.size() <= word.size()) return false;
    const std::size_t from = atEnd ? text.size() - word.size() : 0;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char16_t unit = text[from + i];
        if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
        if (unit != word[i]) return false;
    }
    return true;
}

}  // namespace

bool IsWebAddress(std::u16string_view address) {
    if (address.find(u'\0') != std::u16string_view::npos) return false;
    if (HasWord(address, u"http://", false) || HasWord(address, u"https://", false)) return true;
    return HasWord(address, u"file:///", false) && HasWord(address, u".html", true) &&
           address.find_first_of(u"?#") == std::u16string_view::npos;
}

std::u16string FileAddressOf(std::u16string_view fullPath) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string path = EncodeName(fullPath);
    if (kFolderSeparator == u"\\") std::replace(path.begin(), path.end(), '\\', '/');
    // A POSIX path begins with its slash; a Windows one with its drive.
    std::string address = path.starts_with('/') ? "file://" : "file:///";
    for (const char c : path) {
        // A plain char may be negative, and its shift would then index outside kHex; as unsigned,
        // 0xC3 gives %C3.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
            std::string_view("-._~/:").find(c) != std::string_view::npos) {
            address.push_back(c);
        } else {
            address.push_back('%');
            address.push_back(kHex[byte >> 4]);
            address.push_back(kHex[byte & 0xF]);
        }
    }
    return DecodeName(address);
}

}  // namespace quillmark::platform
