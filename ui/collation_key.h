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

    // The length of the last key's lead: the part that tells most names apart, ending
    // where the weights of the first level end; the whole key where it has no such
    // part. The lead of one key is never a proper prefix of another key's lead
    // unless it is the whole of its own key, so that two keys whose leads differ
    // compare as their leads do.
    std::size_t LeadLength() const { return m_leadLength; }

private:
    std::size_t m_leadLength = 0;
    std::wstring m_wide;
    std::string m_bytes;
};

}  // namespace quillmark::ui
