// UTF-8 bytes to UTF-16 and back, keeping every byte that is not valid UTF-8, and
// the letter case of names.
#include "platform/file_system.h"

#include <algorithm>
#include <cstdint>

#include "platform/letter_case_table_posix.h"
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

// The upper case of every unit of the Basic Multilingual Plane, made from the table
// once: a listing compares millions of units.
const char16_t* UpperCaseUnits() {
    static const auto* const table = [] {
        auto* units = new char16_t[0x10000];
        for (std::uint32_t unit = 0; unit < 0x10000; ++unit) units[unit] = static_cast<char16_t>(unit);
        for (const LetterCasePair& pair : kSimpleUpperCase) units[pair.from] = static_cast<char16_t>(pair.to);
        return units;
    }();
    return table;
}

// Gives the UTF-16 units of a name's bytes one at a time, as DecodeName spells them.
class UnitReader {
public:
    explicit UnitReader(std::string_view bytes)
        : m_at(reinterpret_cast<const unsigned char*>(bytes.data())), m_left(bytes.size()) {}
    bool done() const { return m_left == 0 && m_low == 0; }
    char16_t Next() {
        if (m_low != 0) {
            const char16_t low = m_low;
            m_low = 0;
            return low;
        }
        char32_t value = 0;
        std::size_t length = m_at[0] < 0x80 ? 1 : ValidSequenceLength(m_at, m_left, value);
        if (length == 0) {
            value = kEscapeBase + m_at[0];
            length = 1;
        } else if (length == 1) {
            value = m_at[0];
        }
        m_at += length;
        m_left -= length;
        if (value < 0x10000) return static_cast<char16_t>(value);
        value -= 0x10000;
        m_low = static_cast<char16_t>(0xDC00 + (value & 0x3FF));
        return static_cast<char16_t>(0xD800 + (value >> 10));
    }

private:
    const unsigned char* m_at;
    std::size_t m_left;
    char16_t m_low = 0;  // the second unit of a pair, when its first was given
};

}  // namespace

int CompareInListingOrder(std::string_view a, std::string_view b) {
    // Plain ASCII is compared byte by byte; the first byte of another kind sends both
    // names to their UTF-16 units from there on (bytes before it are whole characters).
    const std::size_t common = std::min(a.size(), b.size());
    std::size_t i = 0;
    for (; i < common; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if ((x | y) >= 0x80) break;
        if (x == y) continue;
        const int upperX = x >= 'a' && x <= 'z' ? x - 0x20 : x;
        const int upperY = y >= 'a' && y <= 'z' ? y - 0x20 : y;
        if (upperX != upperY) return upperX < upperY ? -1 : 1;
    }
    if (i == common) {
        if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    } else {
        const char16_t* upper = UpperCaseUnits();
        UnitReader x(a.substr(i));
        UnitReader y(b.substr(i));
        while (!x.done() && !y.done()) {
            const char16_t unitX = upper[x.Next()];
            const char16_t unitY = upper[y.Next()];
            if (unitX != unitY) return unitX < unitY ? -1 : 1;
        }
        if (!x.done() || !y.done()) return x.done() ? -1 : 1;
    }
    // Names alike but for letter case (which no folder of Windows holds side by
    // side) keep one order all the same: that of their bytes.
    const int bytes = a.compare(b);
    return bytes < 0 ? -1 : bytes > 0 ? 1 : 0;
}

int CompareInListingOrder(std::u16string_view a, std::u16string_view b) {
    const char16_t* upper = UpperCaseUnits();
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const char16_t x = upper[a[i]];
        const char16_t y = upper[b[i]];
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    // Where the names differ only in letter case, the units at the first difference
    // are two letters of the plane, in the order of their bytes as well.
    const int units = a.compare(b);
    return units < 0 ? -1 : units > 0 ? 1 : 0;
}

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
