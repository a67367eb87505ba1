/*
 * Turns a failure's cause into words: a front end's text with the path filled in, or the fixed
 * name of the cause.
 */
#include "platform/file_error.h"

#include <array>

namespace quillmark::platform {
namespace {

// Indexed by the cause's value.
constexpr std::array<std::string_view, 16> kCauseNames{{
    "none",
    "genericException",
    "fileNotFound",
    "badPath",
    "tooManyOpenFiles",
    "accessDenied",
    "invalidFile",
    "removeCurrentDir",
    "directoryFull",
    "badSeek",
    "hardIO",
    "sharingViolation",
    "lockViolation",
    "diskFull",
    "endOfFile",
    "reservedName",
}};


bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

}  // namespace

std::u16string FillFileErrorText(std::u16string_view text, std::u16string_view path) {
    std::u16string result;
    result.reserve(text.size() + path.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'%' && i + 1 < text.size() && text[i + 1] == u'1') {
            // The inserted path is not scanned again, so a "%1" within it stays as it is, as does
            // a '%' that no '1' follows.
            result.append(path);
            ++i;
        } else {
            result.push_back(text[i]);
        }
    }
    if (result.size() > kMaxDescriptionLength) {
        std::size_t cut = kMaxDescriptionLength;
        // A cut between the two halves of a pair would leave a lone high surrogate.
        if (IsHighSurrogate(result[cut - 1])) --cut;
        // With the limit of 254, a high surrogate at index 253 is dropped too, leaving 253 units.
        result.resize(cut);
    }
    return result;
}

std::string_view FileErrorCauseName(FileErrorCause cause) {
    auto index = static_cast<std::size_t>(cause);
    // A value outside the table, negative ones included since the cast makes them huge, takes the
    // general name, which keeps the index in range.
    if (index >= kCauseNames.size()) index = static_cast<std::size_t>(FileErrorCause::genericException);
    return kCauseNames[index];
}

}  // namespace quillmark::platform
