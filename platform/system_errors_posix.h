// How an error code of the system (errno) is sorted into a file-error cause.
#pragma once

#include <string>

#include "platform/file_error.h"

namespace quillmark::platform::posix {

// The cause that a failed file operation reports for errno's code. from is the path
// of the file that it worked on, which tells a file that is gone from a folder
// missing on the way (ENOENT). Codes that belong to none of the causes give
// genericException.
FileErrorCause CauseOfSystemError(int code, const std::string& from);

}  // namespace quillmark::platform::posix
