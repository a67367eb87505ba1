// What quillmark-cli says about a file that failed, in the user's language. The
// window says the same in Chinese through platform::DescribeFileError.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_error.h"

namespace quillmark::cli {

// The cause's text with path in it, cut as the window's descriptions are.
std::u16string DescribeFailure(platform::FileErrorCause cause, std::u16string_view path);

}  // namespace quillmark::cli
