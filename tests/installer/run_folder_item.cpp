// Runs a command line as Explorer runs the command of a menu item, and tells what
// the window that it opens shows: the path box and the file count, one a line, in
// UTF-8. Then it closes the window. scripts/test-installer builds it.
//   run_folder_item COMMAND-FILE    the command line, in UTF-8, in a file of its own
// Exit status: 0 when a window showed, closed, and its program ended with 0;
// 1 otherwise, with what happened on standard error.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/started_window_msw.h"

namespace {

std::string Utf8(const std::wstring& text) {
    std::string bytes(text.size() * 3, '\0');
    bytes.resize(WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                                     static_cast<int>(bytes.size()), nullptr, nullptr));
    return bytes;
}

std::wstring Wide(const std::string& bytes) {
    std::wstring text(bytes.size(), L'\0');
    text.resize(MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(),
                                    static_cast<int>(text.size())));
    return text;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fputs("usage: run_folder_item COMMAND-FILE\n", stderr);
        return 1;
    }
    std::ifstream file(argv[1], std::ios::binary);
    std::wstring command = Wide(std::string(std::istreambuf_iterator<char>(file), {}));
    while (!command.empty() && (command.back() == L'\n' || command.back() == L'\r')) command.pop_back();

    const quillmark::testing::StartedWindow window = quillmark::testing::StartAndClose(command);
    if (!window.started) {
        std::fprintf(stderr, "CreateProcess failed: %lu\n", GetLastError());
        return 1;
    }
    if (window.shown) {
        std::printf("%s\n%s\n", Utf8(window.folderPath).c_str(), Utf8(window.fileCount).c_str());
        std::fflush(stdout);
    } else {
        std::fputs("no window showed\n", stderr);
    }
    if (!window.ended) {
        std::fputs("the program did not end, and was ended\n", stderr);
        return 1;
    }
    if (window.exitCode != 0) std::fprintf(stderr, "the program ended with 0x%08lx\n", window.exitCode);
    return window.shown && window.exitCode == 0 ? 0 : 1;
}
