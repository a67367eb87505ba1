// Hands a web address to the user's browser.
#pragma once

#include <string_view>

namespace quillmark::platform {

// Starts the desktop's opener for a web address and returns at once. It never
// goes through a shell and shows nothing when it fails; the result only says
// whether the opener could be started.
bool OpenWebAddress(std::u16string_view address);

}  // namespace quillmark::platform
