// The rename rules: what a file's new name is under each mode, and the inputs of a pass.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quillmark {

enum class RenameMode : std::int32_t {
    Delete = 1,
    Insert = 2,
    Replace = 3,
    Sequence = 4,
};

// The inputs of one pass. Only the fields of the current mode are filled; texts
// are taken exactly as typed.
struct RenameParams {
    RenameMode mode = RenameMode::Delete;
    std::u16string deleteText;
    std::u16string insertText;
    std::int32_t insertPosition = 0;
    std::u16string findText;
    std::u16string replaceText;
    std::u16string baseText;
    std::int32_t startNumber = 0;
    std::u16string extension;
};

// The number a number box holds: leading white space, an optional sign, digits up
// to the first other character; 0 without digits; clamped to the 32-bit range.
std::int32_t ParseNumber(std::u16string_view text);

// Every occurrence of find, left to right and never overlapping, replaced by put.
// An empty find leaves the name as it is; an occurrence that would cut a surrogate
// pair of the name in two is not one.
std::u16string ReplaceAll(std::u16string_view name, std::u16string_view find, std::u16string_view put);

// text inserted before code unit index of name; the index is clamped to the name.
// An index between the two halves of a surrogate pair moves to after the pair.
std::u16string InsertAt(std::u16string_view name, std::int32_t index, std::u16string_view text);

// The new name of the file at 0-based place `place` of the pass. A name that the
// rules change loses the dots and spaces at its end, as Windows drops them.
std::u16string MakeNewName(const RenameParams& params, std::u16string_view oldName, std::int32_t place);

}  // namespace quillmark
