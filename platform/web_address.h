// What counts as a web address that may be handed to the desktop's opener.
#pragma once

#include <string>
#include <string_view>

namespace quillmark::platform {

// True for an http or https address with no null character, and for the file
// address of a page (a path that ends in ".html"), which the opener shows in the
// browser. The desktop's opener starts whatever it is given (a program, a
// document, a folder); only such an address goes to it, so that a changed setting
// can never start a program.
bool IsWebAddress(std::u16string_view address);

// The file address (file:///...) of a full path, each byte outside the letters,
// digits and "-._~/:" written %XX, so that a browser reads back exactly that path.
std::u16string FileAddressOf(std::u16string_view fullPath);

}  // namespace quillmark::platform
