// Collation keys of the user's locale from the system, in the order a sorted list
// box shows its items: the user's locale, letter case ignored.
#include "ui/collation_key.h"

#include <windows.h>

namespace quillmark::ui {
namespace {

constexpr DWORD kListBoxOrder = LCMAP_SORTKEY | NORM_IGNORECASE;

}  // namespace

std::string_view CollationKeyMaker::KeyOf(const std::wstring& text) {
    // The toolkit leaves the C library's locale at "C", so its collation would
    // only compare code units; the system's sort keys follow the user's locale.
    const int length = static_cast<int>(text.size());
    if (m_bytes.size() < text.size() * 8 + 16) m_bytes.resize(text.size() * 8 + 16);
    int size = LCMapStringEx(LOCALE_NAME_USER_DEFAULT, kListBoxOrder, text.c_str(), length,
                             reinterpret_cast<LPWSTR>(m_bytes.data()), static_cast<int>(m_bytes.size()), nullptr,
                             nullptr, 0);
    if (size == 0 && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        size = LCMapStringEx(LOCALE_NAME_USER_DEFAULT, kListBoxOrder, text.c_str(), length, nullptr, 0, nullptr,
                             nullptr, 0);
        m_bytes.resize(static_cast<std::size_t>(size));
        size = LCMapStringEx(LOCALE_NAME_USER_DEFAULT, kListBoxOrder, text.c_str(), length,
                             reinterpret_cast<LPWSTR>(m_bytes.data()), size, nullptr, nullptr, 0);
    }
    // The key ends in a zero byte of its own, which memcmp need not see. A name the
    // system cannot map gets the empty key and is ordered by its code units.
    // The whole key is its lead: the sorting never cuts the system's keys.
    m_leadLength = size <= 0 ? 0 : static_cast<std::size_t>(size - 1);
    if (size <= 0) return {};
    return std::string_view(m_bytes.data(), static_cast<std::size_t>(size - 1));
}

}  // namespace quillmark::ui
