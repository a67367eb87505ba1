/*
 * Turns UTF-16 names into wide text for controls and control text back into UTF-16, joining or
 * splitting surrogate pairs where wchar_t has four bytes. Display text loses unpaired surrogates,
 * so it cannot be turned back into such a name.
 */
#include "ui/text_convert.h"

#include "platform/file_system.h"

namespace quillmark::ui {

std::wstring DisplayText(std::u16string_view name) {
    std::wstring text;
    text.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        char16_t unit = name[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] <= 0xDFFF) {
            if constexpr (sizeof(wchar_t) == 2) {
                text.push_back(static_cast<wchar_t>(unit));
                text.push_back(static_cast<wchar_t>(name[i + 1]));
            } else {
                // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                text.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (name[i + 1] - 0xDC00)));
            }
            // Steps over the low half, which the next turn would otherwise show as U+FFFD.
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            text.push_back(static_cast<wchar_t>(0xFFFD));
        } else {
            text.push_back(static_cast<wchar_t>(unit));
        }
    }
    return text;
}

std::u16string FromWx(const wxString& text) {
    const std::wstring& wide = text.ToStdWstring();
    std::u16string result;
    result.reserve(wide.size());
    for (wchar_t ch : wide) {
        auto value = static_cast<char32_t>(ch);
        // 0x1F600 less 0x10000 is 0xF600, split into D83D and DE00. Two-byte wchar_t already holds
        // surrogates, which pass unchanged.
        if (value >= 0x10000 && sizeof(wchar_t) == 4) {
            value -= 0x10000;
            result.push_back(static_cast<char16_t>(0xD800 + (value >> 10)));
            result.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
        } else {
            result.push_back(static_cast<char16_t>(value));
        }
    }
    return result;
}

std::u16string PathFromPicker(const wxString& path) {
    return platform::NameFromNative(platform::NativeString(path.fn_str()));
}

}  // namespace quillmark::ui
