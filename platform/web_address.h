// What counts as a web address that may be handed to the desktop's opener.
#pragma once

#include <string_view>

namespace quillmark::platform {

// True for an http or https address with no null character. The desktop's
// opener starts whatever it is given (a program, a document, a folder); only
// such an address goes to it, so that a changed setting can never start a program.
bool IsWebAddress(std::u16string_view address);

}  // namespace quillmark::platform
