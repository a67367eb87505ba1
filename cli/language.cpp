#include "cli/language.h"

namespace quillmark::cli {

std::string FormatText(std::string_view pattern, std::initializer_list<std::string_view> arguments) {
    std::string text;
    text.reserve(pattern.size());
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        // {n} with n past the arguments stays as it is, so that a faulty translation
        // shows where it went wrong instead of losing a part of the message.
        if (pattern[at] == '{' && at + 2 < pattern.size() && pattern[at + 1] >= '1' && pattern[at + 1] <= '9' &&
            pattern[at + 2] == '}') {
            const auto index = static_cast<std::size_t>(pattern[at + 1] - '1');
            if (index < arguments.size()) {
                text.append(arguments.begin()[index]);
                at += 2;
                continue;
            }
        }
        text.push_back(pattern[at]);
    }
    return text;
}

}  // namespace quillmark::cli
