// The rename rules (engine/rename_rules.h) on any texts, numbers and names.
// Invariants:
// - the new name's length is what the mode allows: a deletion never lengthens a
//   name (but for the "_" in front of a name that would start with a dot), an
//   insertion adds its text, a replacement at most the replacement per occurrence,
//   a sequence name is its prefix, number, dot and extension;
// - a well-formed name and well-formed texts give a well-formed name: no surrogate
//   pair is ever cut in two;
// - replacing a text by itself, and inserting nothing, leave the name as it is;
// - a number box reads as a plain reading of its digits, clamped to 32 bits.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/rename_rules.h"
#include "platform/file_system.h"
#include "fuzz/fuzz_support.h"

using namespace quillmark;

namespace {

// Units drawn mostly from the interesting ones: ASCII, dots, the halves of pairs,
// the escapes of bytes that are not UTF-8, white space and digits.
std::u16string TakeText(FuzzedDataProvider& input) {
    static constexpr char16_t kUnits[] = {u'a', u'.', u'-', u'+', u'0', u'7', u'9', u' ', 0x3000, 0xD83D,
                                          0xDE00, 0xDC80, 0xDCFF, 0x00E9, 0x4E2D, 0xFFFF};
    std::u16string text;
    const std::size_t length = input.ConsumeIntegralInRange<std::size_t>(0, 24);
    for (std::size_t i = 0; i < length && input.remaining_bytes() > 0; ++i) {
        const auto pick = input.ConsumeIntegral<std::uint8_t>();
        text.push_back(pick < 192 ? kUnits[pick % std::size(kUnits)]
                                  : static_cast<char16_t>(input.ConsumeIntegral<std::uint16_t>()));
    }
    return text;
}

bool WellFormed(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

std::int32_t PlainNumber(std::u16string_view text) {
    std::size_t i = 0;
    auto space = [](char16_t unit) {
        return (unit >= 0x09 && unit <= 0x0D) || unit == u' ' || unit == 0x85 || unit == 0xA0 || unit == 0x1680 ||
               (unit >= 0x2000 && unit <= 0x200A) || unit == 0x2028 || unit == 0x2029 || unit == 0x202F ||
               unit == 0x205F || unit == 0x3000;
    };
    while (i < text.size() && space(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = std::min<std::int64_t>(value * 10 + (text[i] - u'0'), std::int64_t{1} << 40);
    }
    if (negative) value = -value;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

std::size_t Occurrences(std::u16string_view name, std::u16string_view find) {
    std::size_t count = 0;
    for (std::size_t at = name.find(find); at != std::u16string_view::npos; at = name.find(find, at + find.size())) {
        ++count;
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    RenameParams params;
    params.mode = static_cast<RenameMode>(input.ConsumeIntegralInRange<int>(1, 4));
    const std::u16string text = TakeText(input);
    const std::u16string other = TakeText(input);
    const auto number = input.ConsumeIntegral<std::int32_t>();
    const auto place = input.ConsumeIntegral<std::int32_t>();
    const std::u16string oldName = TakeText(input);
    params.deleteText = text;
    params.insertText = text;
    params.insertPosition = number;
    params.findText = text;
    params.replaceText = other;
    params.baseText = text;
    params.startNumber = number;
    params.extension = other;

    FUZZ_CHECK(ParseNumber(text) == PlainNumber(text));
    FUZZ_CHECK(ParseNumber(oldName) == PlainNumber(oldName));

    const std::u16string newName = MakeNewName(params, oldName, place);
    // A name that the rules change loses the dots and spaces at its end; one that
    // they leave as it was is the old name itself.
    if (newName != oldName) {
        FUZZ_CHECK(newName.empty() || (newName.back() != u'.' && newName.back() != u' '));
    }
    // The name the mode made (raw), as the rules finish it.
    const auto finished = [&oldName](std::u16string raw) {
        if (raw == oldName) return raw;
        while (!raw.empty() && (raw.back() == u'.' || raw.back() == u' ')) raw.pop_back();
        return raw;
    };
    switch (params.mode) {
        case RenameMode::Delete: {
            const std::u16string left = ReplaceAll(oldName, text, u"");
            // "_" in front of a leading dot that the deletion brought, or of any where a
            // dot hides nothing; never of a name that was hidden and stays a name.
            const bool keptHidden = platform::kLeadingDotHides && oldName.starts_with(u'.') &&
                                    left.find_first_not_of(u". ") != std::u16string::npos;
            const bool underscore = left.starts_with(u'.') && !keptHidden;
            FUZZ_CHECK(newName == finished(underscore ? u"_" + left : left));
            FUZZ_CHECK(newName.size() <= oldName.size() + 1);
            if (newName.size() > oldName.size()) FUZZ_CHECK(newName == u"_" + oldName);
            break;
        }
        case RenameMode::Insert: {
            const std::u16string raw = number == -1 ? oldName + text : InsertAt(oldName, number <= 0 ? 0 : number - 1, text);
            FUZZ_CHECK(raw.size() == oldName.size() + text.size());
            FUZZ_CHECK(newName == finished(raw));
            break;
        }
        case RenameMode::Replace: {
            const std::u16string raw = ReplaceAll(oldName, text, other);
            FUZZ_CHECK(newName == finished(raw));
            if (text.empty()) {
                FUZZ_CHECK(newName == oldName);
            } else {
                // Some of the occurrences replaced, at most as many as can stand side by side.
                const auto most = static_cast<std::int64_t>(Occurrences(oldName, text));
                const auto step = static_cast<std::int64_t>(other.size()) - static_cast<std::int64_t>(text.size());
                const auto grown = static_cast<std::int64_t>(raw.size()) - static_cast<std::int64_t>(oldName.size());
                if (step == 0) {
                    FUZZ_CHECK(grown == 0);
                } else {
                    FUZZ_CHECK(grown % step == 0 && grown / step >= 0 && grown / step <= most);
                }
            }
            break;
        }
        case RenameMode::Sequence: {
            const auto expected = static_cast<std::int32_t>(static_cast<std::uint32_t>(number) +
                                                            static_cast<std::uint32_t>(place));
            const std::string digits = std::to_string(expected);
            const std::u16string raw = text + std::u16string(digits.begin(), digits.end()) + u"." + other;
            FUZZ_CHECK(newName == finished(raw));
            FUZZ_CHECK(PlainNumber(raw.substr(text.size(), digits.size())) == expected);
            break;
        }
    }
    if (WellFormed(oldName) && WellFormed(text) && WellFormed(other)) FUZZ_CHECK(WellFormed(newName));

    FUZZ_CHECK(ReplaceAll(oldName, text, text) == oldName);
    FUZZ_CHECK(InsertAt(oldName, number, u"") == oldName);
    const std::u16string inserted = InsertAt(oldName, number, text);
    FUZZ_CHECK(inserted.size() == oldName.size() + text.size());
    return 0;
}
