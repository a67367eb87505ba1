#include "engine/rename_rules.h"

#include <algorithm>
#include <limits>

#include "platform/file_system.h"

namespace quillmark {
namespace {

// The white space that a wide-string-to-number conversion skips: the ASCII
// spaces and controls, and the Unicode space separators (the ideographic space
// of a Chinese input method among them).
bool IsWhiteSpace(char16_t unit) {
    switch (unit) {
        case u' ': case u'\t': case u'\n': case u'\v': case u'\f': case u'\r':
        case 0x0085: case 0x00A0: case 0x1680: case 0x2028: case 0x2029:
        case 0x202F: case 0x205F: case 0x3000:
            return true;
        default:
            return unit >= 0x2000 && unit <= 0x200A;
    }
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Whether a cut before unit `at` of text falls between the two halves of a pair.
bool SplitsAPair(std::u16string_view text, std::size_t at) {
    return at > 0 && at < text.size() && IsHighSurrogate(text[at - 1]) && IsLowSurrogate(text[at]);
}

void AppendDecimal(std::u16string& out, std::int32_t number) {
    char16_t digits[12];
    std::size_t count = 0;
    // Work on the magnitude as unsigned, so that the lowest value has one too.
    std::uint32_t magnitude = number < 0 ? 0u - static_cast<std::uint32_t>(number) : static_cast<std::uint32_t>(number);
    do {
        digits[count++] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (number < 0) out.push_back(u'-');
    while (count > 0) out.push_back(digits[--count]);
}

}  // namespace

std::int32_t ParseNumber(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsWhiteSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        magnitude = std::min<std::int64_t>(magnitude * 10 + (text[i] - u'0'), kLimit);
    }
    if (negative) return static_cast<std::int32_t>(-magnitude);
    return static_cast<std::int32_t>(std::min<std::int64_t>(magnitude, kLimit - 1));
}

std::u16string ReplaceAll(std::u16string_view name, std::u16string_view find, std::u16string_view put) {
    if (find.empty()) return std::u16string(name);
    std::u16string result;
    result.reserve(name.size());
    std::size_t from = 0;
    for (std::size_t hit = name.find(find); hit != std::u16string_view::npos;) {
        // A text that is itself half of a pair (a kept byte of a name that is not
        // UTF-8 can be) never matches inside a whole character of the name.
        const std::size_t end = hit + find.size();
        if (SplitsAPair(name, hit) || SplitsAPair(name, end)) {
            hit = name.find(find, hit + 1);
            continue;
        }
        result.append(name, from, hit - from);
        result.append(put);
        from = end;
        hit = name.find(find, from);
    }
    result.append(name, from);
    return result;
}

std::u16string InsertAt(std::u16string_view name, std::int32_t index, std::u16string_view text) {
    std::size_t at = index < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(index), name.size());
    // Splitting a pair would leave two invalid halves in the name.
    if (SplitsAPair(name, at)) ++at;
    std::u16string result;
    result.reserve(name.size() + text.size());
    result.append(name, 0, at);
    result.append(text);
    result.append(name, at);
    return result;
}

namespace {

std::u16string MakeNameByMode(const RenameParams& params, std::u16string_view oldName, std::int32_t place) {
    switch (params.mode) {
        case RenameMode::Delete: {
            std::u16string name = ReplaceAll(oldName, params.deleteText, u"");
            // No file turns hidden by a deletion. Where a leading dot hides a file, a
            // name that had one keeps it: that file was hidden before. Dots alone are
            // no name to keep (the dots at the end go, below).
            const bool staysHidden = platform::kLeadingDotHides && !oldName.empty() && oldName.front() == u'.' &&
                                     name.find_first_not_of(u". ") != std::u16string::npos;
            if (!name.empty() && name.front() == u'.' && !staysHidden) name.insert(name.begin(), u'_');
            return name;
        }
        case RenameMode::Insert:
            if (params.insertPosition == -1) return std::u16string(oldName) + params.insertText;
            // The position is 1-based; every position of 0 or below puts the text in front.
            return InsertAt(oldName, params.insertPosition <= 0 ? 0 : params.insertPosition - 1, params.insertText);
        case RenameMode::Replace:
            return ReplaceAll(oldName, params.findText, params.replaceText);
        case RenameMode::Sequence: {
            // 32-bit two's-complement arithmetic that wraps.
            auto number = static_cast<std::int32_t>(static_cast<std::uint32_t>(params.startNumber) +
                                                    static_cast<std::uint32_t>(place));
            std::u16string name;
            name.reserve(params.baseText.size() + 12 + params.extension.size());
            name.append(params.baseText);
            AppendDecimal(name, number);
            name.push_back(u'.');
            name.append(params.extension);
            return name;
        }
    }
    return std::u16string(oldName);
}

}  // namespace

std::u16string MakeNewName(const RenameParams& params, std::u16string_view oldName, std::int32_t place) {
    std::u16string name = MakeNameByMode(params, oldName, place);
    // Windows drops the dots and spaces at the end of a name it is given, so a file
    // gets the name without them there; it gets the same name everywhere, so that
    // no name is made that Windows, its shares and its disks cannot take. A name
    // that the rules leave as it was is left alone.
    if (name != oldName) {
        std::size_t end = name.size();
        while (end > 0 && (name[end - 1] == u'.' || name[end - 1] == u' ')) --end;
        name.resize(end);
    }
    return name;
}

}  // namespace quillmark
