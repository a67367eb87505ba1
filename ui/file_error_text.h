// The window's words for a file that failed, in Chinese.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_error.h"

namespace quillmark::ui {

// The cause's text with the path in place of %1, cut as every description is
// (platform::FillFileErrorText).
std::u16string DescribeFileError(platform::FileErrorCause cause, std::u16string_view path);

}  // namespace quillmark::ui
