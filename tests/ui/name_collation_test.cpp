// The file list's order against a plain sort by the locale's collation, ties by code
// units: on Linux by the C library's wide keys under locales with real collation and
// under the C locale, on Windows by the system's comparison in the user's locale.
// (The keys, not wcscoll: the C library's wcscoll and wcsxfrm disagree on some names
// that differ only in punctuation, ".0hidd.en" and "0.hi dden" under zh_CN.UTF-8.)
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cwchar>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "platform/file_system.h"
#include "ui/name_collation.h"
#include "ui/text_convert.h"

namespace quillmark::testing {
namespace {

using FileNameList = std::vector<std::u16string>;

#if defined(_WIN32)
// The order of a sorted list box: the user's locale, letter case ignored, compared
// by the system name by name (not through sort keys, as the list does).
std::vector<std::uint32_t> ReferenceOrder(const FileNameList& names) {
    std::vector<std::wstring> texts;
    for (const auto& name : names) texts.push_back(ui::DisplayText(name));
    std::vector<std::uint32_t> order(names.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int byLocale = CompareStringEx(LOCALE_NAME_USER_DEFAULT, NORM_IGNORECASE, texts[a].c_str(), -1,
                                             texts[b].c_str(), -1, nullptr, nullptr, 0);
        if (byLocale != CSTR_EQUAL) return byLocale == CSTR_LESS_THAN;
        return names[a] < names[b];
    });
    return order;
}

// The system's collation is the user's; there is no other locale to set.
class CollateLocale {
public:
    explicit CollateLocale(const char*) {}
    bool set() const { return true; }
};
const char* const kLocales[] = {"the user's locale"};
#else
// Sets LC_COLLATE for the life of the object; false when the locale is missing.
class CollateLocale {
public:
    explicit CollateLocale(const char* name) : m_saved(std::setlocale(LC_COLLATE, nullptr)) {
        m_set = std::setlocale(LC_COLLATE, name) != nullptr;
    }
    ~CollateLocale() { std::setlocale(LC_COLLATE, m_saved.c_str()); }
    bool set() const { return m_set; }

private:
    std::string m_saved;
    bool m_set = false;
};

std::wstring CollationKey(const std::u16string& name) {
    const std::wstring text = ui::DisplayText(name);
    std::wstring key(std::wcsxfrm(nullptr, text.c_str(), 0) + 1, L'\0');
    key.resize(std::wcsxfrm(key.data(), text.c_str(), key.size()));
    return key;
}

std::vector<std::uint32_t> ReferenceOrder(const FileNameList& names) {
    std::vector<std::wstring> keys;
    for (const auto& name : names) keys.push_back(CollationKey(name));
    std::vector<std::uint32_t> order(names.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        if (keys[a] != keys[b]) return keys[a] < keys[b];
        return names[a] < names[b];
    });
    return order;
}

const char* const kLocales[] = {"zh_CN.UTF-8", "en_US.UTF-8", "C"};
#endif

// Names that collate alike or close: case, accents, width, Chinese, digits, marks,
// units that are not valid UTF-16 (all shown as U+FFFD, told apart by code units),
// characters beyond the basic plane, and a long name.
FileNameList TrickyNames() {
    return {u"a.txt", u"A.txt", u"á.txt", u"b.txt", u"B.TXT", u"ａ.txt", u"报告.txt", u"报表.txt", u"照片_0000002.jpg",
            u"照片_0000010.jpg", u"IMG_0000002.jpg", u"IMG_0000010.jpg", u"img_0000002.jpg", u".hidden", u"_x", u"-x",
            u"x y", u"xy", u"file10", u"file9", u"caf\xDCE9.txt", u"caf\xDCC3.txt", u"caf\xD800.txt", u"😀.png",
            u"𠀀.txt", u"Ω.txt", u"ω.txt", u"ß", u"ss", std::u16string(300, u'z'), u"z"};
}

// Enough names for the order to be made on two threads and merged.
FileNameList ManyNames() {
    const FileNameList tricky = TrickyNames();
    const std::u16string letters = u"aAbBzZ0159_-. 报告照片表ÁéΩ";
    std::mt19937 random(12345);
    FileNameList names;
    for (int i = 0; i < 30000; ++i) {
        std::u16string name = tricky[random() % tricky.size()];
        const std::size_t extra = random() % 6;
        for (std::size_t k = 0; k < extra; ++k) {
            const std::size_t at = random() % (name.size() + 1);
            name.insert(at, 1, letters[random() % letters.size()]);
        }
        names.push_back(name);
    }
    return names;
}

TEST(NameCollation, FollowsTheLocaleWithTiesByCodeUnits) {
    for (const char* locale : kLocales) {
        SCOPED_TRACE(locale);
        CollateLocale collate(locale);
        if (!collate.set()) {
            std::printf("locale %s is not installed here; not checked\n", locale);
            continue;
        }
        for (const FileNameList& names : {FileNameList{}, FileNameList{u"a"}, TrickyNames(), ManyNames()}) {
            // The names as the disk has them, as the window's list keeps them (a
            // name that no bytes spell, such as a lone surrogate on Linux, comes
            // back as the name its bytes give).
            PassNames bytes;
            for (const std::u16string& name : names) bytes.Add(platform::EncodeName(name));
            bytes.IndexPlaces();
            FileNameList decoded;
            bytes.ForEach([&decoded](std::string_view name) { decoded.push_back(platform::DecodeName(name)); });
            const std::vector<std::uint32_t> byBytes = ui::CollationOrder(bytes);
            const std::vector<std::uint32_t> expectedByBytes = ReferenceOrder(decoded);
            ASSERT_EQ(byBytes.size(), names.size());
            for (std::size_t row = 0; row < byBytes.size(); ++row) {
                ASSERT_EQ(platform::DecodeName(bytes[static_cast<std::int32_t>(byBytes[row])]),
                          decoded[expectedByBytes[row]])
                    << "row " << row;
            }
        }
    }
}

}  // namespace
}  // namespace quillmark::testing
