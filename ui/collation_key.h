// Collation keys of the user's locale as byte strings: two names compare as the
// locale orders them exactly when their keys compare with memcmp (a shorter key
// that is a prefix of a longer one comes first).
#pragma once

#include <string>
#include <string_view>

namespace quillmark::ui {

class CollationKeyMaker {
public:
    // The key of text, valid until the next call. Safe to use on several threads
    // at once, one maker each.
    std::string_view KeyOf(const std::wstring& text);

private:
    std::wstring m_wide;
    std::string m_bytes;
};

}  // namespace quillmark::ui
