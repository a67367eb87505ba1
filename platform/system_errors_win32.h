// How a Windows error code (GetLastError) is sorted into a file-error cause.
#pragma once

#include <cstdint>

#include "platform/file_error.h"

namespace quillmark::platform::win32 {

// The cause that a failed file operation reports for a system error code.
// Codes that belong to none of the causes give genericException.
FileErrorCause CauseOfSystemError(std::uint32_t code);

}  // namespace quillmark::platform::win32
