// Text out to the standard streams: UTF-8 in the program, shown as characters on
// a terminal or console, and written as the same bytes to a file or a pipe.
#pragma once

#include <cstdio>
#include <string_view>

namespace quillmark::cli {

// Writes UTF-8 text (with names as platform::EncodeName gives them) to stream.
void WriteText(std::FILE* stream, std::string_view text);

}  // namespace quillmark::cli
