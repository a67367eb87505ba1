// Windows names as bytes, for what reads and writes bytes (quillmark-cli and its
// tests): UTF-8, with a unit that is half of no pair written as the three bytes
// that UTF-8 gives its value, so that every name survives the round trip exactly.
// The order and the letter case of names, by the system's own upper-case table.
#include "platform/file_system.h"
#include "platform/utf8.h"

#include <windows.h>

namespace quillmark::platform {
namespace {

bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::string EncodeName(std::u16string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        char32_t unit = name[i];
        if (IsHighSurrogate(unit) && i + 1 < name.size() && IsLowSurrogate(name[i + 1])) {
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (name[i + 1] - 0xDC00));
            ++i;
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

std::u16string DecodeName(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
        char32_t value = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        bool valid = length > 0 && i + length <= bytes.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            valid = (next & 0xC0) == 0x80;
            value = (value << 6) | (next & 0x3F);
        }
        // Overlong forms and values past Unicode are not names that EncodeName writes.
        if (valid && ((length == 3 && value < 0x800) || (length == 4 && (value < 0x10000 || value > 0x10FFFF)))) {
            valid = false;
        }
        if (!valid) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        if (value >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(value));
        }
        i += length;
    }
    return out;
}

bool IsSingleName(std::string_view bytes) {
    return !bytes.empty() && bytes != "." && bytes != ".." &&
           bytes.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

}  // namespace quillmark::platform

namespace quillmark::platform {

int CompareInListingOrder(std::u16string_view a, std::u16string_view b) {
    // The system's own comparison of names, upper case by its table, as its file
    // system orders a folder; ties by the units themselves.
    const int folded = CompareStringOrdinal(reinterpret_cast<const wchar_t*>(a.data()), static_cast<int>(a.size()),
                                            reinterpret_cast<const wchar_t*>(b.data()), static_cast<int>(b.size()), TRUE);
    if (folded != CSTR_EQUAL) return folded == CSTR_LESS_THAN ? -1 : 1;
    const int units = a.compare(b);
    return units < 0 ? -1 : units > 0 ? 1 : 0;
}

int CompareInListingOrder(std::string_view a, std::string_view b) {
    return CompareInListingOrder(DecodeName(a), DecodeName(b));
}

std::u16string FoldLetterCase(std::u16string_view name) {
    // The table that NTFS copies onto a volume when it is made is the system's own
    // upper-case table, which ntdll applies unit by unit.
    using Upcase = WCHAR(NTAPI*)(WCHAR);
    static const auto upcase =
        reinterpret_cast<Upcase>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlUpcaseUnicodeChar")));
    std::u16string folded(name);
    for (char16_t& unit : folded) {
        if (upcase != nullptr) {
            unit = static_cast<char16_t>(upcase(static_cast<WCHAR>(unit)));
        } else if (unit >= u'a' && unit <= u'z') {
            unit = static_cast<char16_t>(unit - u'a' + u'A');
        }
    }
    return folded;
}

std::string FoldLetterCase(std::string_view name) { return EncodeName(FoldLetterCase(DecodeName(name))); }

}  // namespace quillmark::platform
