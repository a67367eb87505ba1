// A console shows UTF-16 through WriteConsoleW, whatever its code page; a file or
// pipe gets the UTF-8 bytes themselves (the entry point puts the streams in
// binary mode, so that lines end as they do on Linux).
#include "cli/text_stream.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/file_system.h"

namespace quillmark::cli {

void WriteText(std::FILE* stream, std::string_view text) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr || !GetConsoleMode(handle, &mode)) {
        std::fwrite(text.data(), 1, text.size(), stream);
        return;
    }
    std::fflush(stream);  // anything written through the stream before comes first
    const std::u16string wide = platform::DecodeName(text);
    // Older consoles fail on large writes; pieces of a few thousand units always pass.
    constexpr std::size_t kPiece = 8192;
    for (std::size_t at = 0; at < wide.size();) {
        std::size_t length = std::min(kPiece, wide.size() - at);
        // Never end a piece on the first half of a pair.
        if (length < wide.size() - at && wide[at + length - 1] >= 0xD800 && wide[at + length - 1] <= 0xDBFF) --length;
        DWORD written = 0;
        if (!WriteConsoleW(handle, wide.data() + at, static_cast<DWORD>(length), &written, nullptr) || written == 0) {
            break;
        }
        at += written;
    }
}

}  // namespace quillmark::cli
