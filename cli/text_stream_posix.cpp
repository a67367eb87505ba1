// A terminal takes the bytes as they are, as a file or pipe does.
#include "cli/text_stream.h"

namespace quillmark::cli {

void WriteText(std::FILE* stream, std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream); }

}  // namespace quillmark::cli
