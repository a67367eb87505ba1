// The language of quillmark-cli's messages: Chinese for a user whose language is
// Chinese, English (the messages' own text) for everyone else.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace quillmark::cli {
// Picks the language of the messages from the user's locale, once, at start-up.
void UseUserLanguage();
// The message in the user's language; english is the message's own text (the catalog key).
const char* Tr(const char* english);
// The same for a message that depends on a count (English: one / other).
const char* TrPlural(const char* singular, const char* plural, unsigned long count);
// pattern with {1}..{9} replaced by the arguments, in any order the translation puts them.
std::string FormatText(std::string_view pattern, std::initializer_list<std::string_view> arguments);
}  // namespace quillmark::cli
