// UTF-8 bytes to UTF-16 and back, keeping every byte that is not valid UTF-8, and
// the letter case of names.
#include "platform/file_system.h"

#include <algorithm>

#include "platform/posix/letter_case_table.h"
#include "platform/utf8.h"

namespace quillmark::platform {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;  // a stray byte b becomes U+DC00 + b (b >= 0x80)

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the valid UTF-8 sequence at the start of s (1 to 4), or 0 when
// the bytes there are not one: stray continuation bytes, overlong forms,
// surrogates, values above U+10FFFF and cut-off sequences are all invalid.
std::size_t ValidSequenceLength(const unsigned char* s, std::size_t left, char32_t& value) {
    unsigned char lead = s[0];
    if (lead < 0x80) {
        value = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        if (left < 2 || !IsContinuation(s[1])) return 0;
        value = (char32_t(lead & 0x1F) << 6) | (s[1] & 0x3F);
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (left < 3 || !IsContinuation(s[1]) || !IsContinuation(s[2])) return 0;
        if (lead == 0xE0 && s[1] < 0xA0) return 0;  // overlong
        if (lead == 0xED && s[1] >= 0xA0) return 0;  // surrogate
        value = (char32_t(lead & 0x0F) << 12) | (char32_t(s[1] & 0x3F) << 6) | (s[2] & 0x3F);
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (left < 4 || !IsContinuation(s[1]) || !IsContinuation(s[2]) || !IsContinuation(s[3])) return 0;
        if (lead == 0xF0 && s[1] < 0x90) return 0;  // overlong
        if (lead == 0xF4 && s[1] >= 0x90) return 0;  // above U+10FFFF
        value = (char32_t(lead & 0x07) << 18) | (char32_t(s[1] & 0x3F) << 12) |
                (char32_t(s[2] & 0x3F) << 6) | (s[3] & 0x3F);
        return 4;
    }
    return 0;
}

char32_t FoldCodePoint(char32_t value) {
    const auto* end = std::end(kLetterCaseFolding);
    const auto* found = std::lower_bound(std::begin(kLetterCaseFolding), end, value,
                                         [](const LetterCasePair& pair, char32_t code) { return pair.from < code; });
    return found != end && found->from == value ? found->to : value;
}

}  // namespace

std::string FoldLetterCase(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    const auto* s = reinterpret_cast<const unsigned char*>(name.data());
    std::size_t left = name.size();
    while (left > 0) {
        if (s[0] < 0x80) {
            out.push_back(static_cast<char>(s[0] >= 'A' && s[0] <= 'Z' ? s[0] - 'A' + 'a' : s[0]));
            ++s;
            --left;
            continue;
        }
        char32_t value = 0;
        const std::size_t length = ValidSequenceLength(s, left, value);
        if (length == 0) {
            out.push_back(static_cast<char>(s[0]));  // a stray byte has no letter case
            ++s;
            --left;
            continue;
        }
        AppendUtf8(out, FoldCodePoint(value));
        s += length;
        left -= length;
    }
    return out;
}

std::u16string DecodeName(std::string_view bytes) {
    // Most names are plain ASCII; those are widened in one go, without the
    // zero-filled buffer that the general path cuts to size afterwards.
    unsigned char highBits = 0;
    for (char byte : bytes) highBits |= static_cast<unsigned char>(byte);
    if (highBits < 0x80) return std::u16string(bytes.begin(), bytes.end());

    std::u16string out;
    out.resize(bytes.size());  // never more units than bytes
    char16_t* dst = out.data();
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t left = bytes.size();
    while (left > 0) {
        if (s[0] < 0x80) {
            *dst++ = s[0];
            ++s;
            --left;
            continue;
        }
        char32_t value = 0;
        std::size_t length = ValidSequenceLength(s, left, value);
        if (length == 0) {
            *dst++ = static_cast<char16_t>(kEscapeBase + s[0]);
            ++s;
            --left;
            continue;
        }
        if (value >= 0x10000) {
            value -= 0x10000;
            *dst++ = static_cast<char16_t>(0xD800 + (value >> 10));
            *dst++ = static_cast<char16_t>(0xDC00 + (value & 0x3FF));
        } else {
            *dst++ = static_cast<char16_t>(value);
        }
        s += length;
        left -= length;
    }
    out.resize(static_cast<std::size_t>(dst - out.data()));
    return out;
}

std::string EncodeName(std::u16string_view name) {
    // Every unit takes at most three bytes (a surrogate pair, two units, takes four),
    // so the bytes are written straight into a buffer of that size, cut afterwards:
    // a pass encodes two full paths for every file. Plain ASCII, most names, is
    // narrowed in one go.
    char16_t highBits = 0;
    for (char16_t unit : name) highBits |= unit;
    if (highBits < 0x80) {
        std::string ascii(name.size(), '\0');
        std::transform(name.begin(), name.end(), ascii.begin(), [](char16_t unit) { return static_cast<char>(unit); });
        return ascii;
    }
    std::string out;
    out.resize(name.size() * 3);
    char* dst = out.data();
    const auto put = [&dst](char32_t byte) { *dst++ = static_cast<char>(byte); };
    for (std::size_t i = 0; i < name.size(); ++i) {
        char32_t unit = name[i];
        if (unit < 0x80) {
            put(unit);
        } else if (unit < 0x800) {
            put(0xC0 | (unit >> 6));
            put(0x80 | (unit & 0x3F));
        } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
                   name[i + 1] <= 0xDFFF) {
            char32_t value = 0x10000 + ((unit - 0xD800) << 10) + (name[i + 1] - 0xDC00);
            ++i;
            put(0xF0 | (value >> 18));
            put(0x80 | ((value >> 12) & 0x3F));
            put(0x80 | ((value >> 6) & 0x3F));
            put(0x80 | (value & 0x3F));
        } else if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
            put(unit - kEscapeBase);  // a kept stray byte
        } else {
            // Any other unit, a lone surrogate included, in the three-byte form.
            put(0xE0 | (unit >> 12));
            put(0x80 | ((unit >> 6) & 0x3F));
            put(0x80 | (unit & 0x3F));
        }
    }
    out.resize(static_cast<std::size_t>(dst - out.data()));
    return out;
}

bool IsSingleName(std::string_view bytes) {
    if (bytes.empty() || bytes == "." || bytes == "..") return false;
    // One plain loop: it runs twice for every file of a journalled pass.
    for (const char c : bytes) {
        if (c == '/' || c == '\0') return false;
    }
    return true;
}

}  // namespace quillmark::platform
