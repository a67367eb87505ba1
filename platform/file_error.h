// The causes into which a failed file operation is sorted. Each front end says them
// in its own words, through FillFileErrorText.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillmark::platform {

// The causes of a failed file operation; the values are part of the contract
// with scripts that read them (quillmark-cli --json).
enum class FileErrorCause : std::int32_t {
    none = 0,
    genericException = 1,
    fileNotFound = 2,
    badPath = 3,
    tooManyOpenFiles = 4,
    accessDenied = 5,
    invalidFile = 6,
    removeCurrentDir = 7,
    directoryFull = 8,
    badSeek = 9,
    hardIO = 10,
    sharingViolation = 11,
    lockViolation = 12,
    diskFull = 13,
    endOfFile = 14,
    // The new name has the form of the working names that Quillmark itself gives a
    // file in the middle of a letter-case rename (POSIX): refused, nothing renamed.
    reservedName = 15,
};

// Longest description handed to a report, in UTF-16 code units.
inline constexpr std::size_t kMaxDescriptionLength = 254;

// A front end's text of a cause with the path in place of %1, cut to
// kMaxDescriptionLength code units without ever splitting a surrogate pair.
std::u16string FillFileErrorText(std::u16string_view text, std::u16string_view path);

// The cause's name as the code spells it ("accessDenied"), for machine-readable output.
std::string_view FileErrorCauseName(FileErrorCause cause);

}  // namespace quillmark::platform
