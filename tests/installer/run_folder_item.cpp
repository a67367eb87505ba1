// Runs a command line as Explorer runs the command of a menu item, and tells what
// the window that it opens shows: the path box and the file count, one a line, in
// UTF-8. Then it closes the window. scripts/test-installer builds it.
//   run_folder_item COMMAND-FILE    the command line, in UTF-8, in a file of its own
// Exit status: 0 when a window showed and closed, 1 otherwise.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "ui/control_ids.h"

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

std::wstring TextOf(HWND control) {
    wchar_t text[4096] = {};
    SendMessageW(control, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text));
    return text;
}

struct Search {
    DWORD process;
    HWND window = nullptr;
};

BOOL CALLBACK FindMainWindow(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<Search*>(parameter);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == search->process && IsWindowVisible(window) && GetDlgItem(window, IDC_FOLDER_PATH) != nullptr) {
        search->window = window;
        return FALSE;
    }
    return TRUE;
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

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
        std::fprintf(stderr, "CreateProcess failed: %lu\n", GetLastError());
        return 1;
    }
    Search search{started.dwProcessId};
    for (int i = 0; i < 600 && search.window == nullptr; ++i) {
        EnumWindows(FindMainWindow, reinterpret_cast<LPARAM>(&search));
        if (search.window == nullptr && WaitForSingleObject(started.hProcess, 100) == WAIT_OBJECT_0) break;
    }
    int status = 1;
    if (search.window != nullptr) {
        // A box over the window (a folder that cannot be opened) would hold the close.
        Sleep(500);
        std::printf("%s\n%s\n", Utf8(TextOf(GetDlgItem(search.window, IDC_FOLDER_PATH))).c_str(),
                    Utf8(TextOf(GetDlgItem(search.window, IDC_FILE_LIST_LABEL))).c_str());
        std::fflush(stdout);
        PostMessageW(search.window, WM_CLOSE, 0, 0);
        status = WaitForSingleObject(started.hProcess, 10000) == WAIT_OBJECT_0 ? 0 : 1;
    } else {
        std::fputs("no window showed\n", stderr);
    }
    if (status != 0) TerminateProcess(started.hProcess, 1);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return status;
}
