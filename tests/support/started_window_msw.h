// Starts the window program with a command line as Explorer starts the command of a
// menu item (CreateProcess, nothing else), waits for its main window, reads what
// the window shows, closes it as a user would and waits for the program to end.
#pragma once

#include <windows.h>

#include <iterator>
#include <string>

#include "ui/control_ids.h"

namespace quillmark::testing {

struct StartedWindow {
    bool started = false;          // the process started
    bool shown = false;            // the main window showed
    std::wstring folderPath;       // its path box
    std::wstring fileCount;        // the label over its list
    bool ended = false;            // the program ended after its window closed, or without a window
    DWORD exitCode = STILL_ACTIVE;
};

namespace started_window_detail {

inline std::wstring TextOf(HWND control) {
    wchar_t text[4096] = {};
    SendMessageW(control, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text));
    return text;
}

struct Search {
    DWORD process;
    HWND window = nullptr;
};

inline BOOL CALLBACK FindMainWindow(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<Search*>(parameter);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == search->process && IsWindowVisible(window) && GetDlgItem(window, IDC_FOLDER_PATH) != nullptr) {
        search->window = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace started_window_detail

// Waits two minutes at most for the window and half a minute for the end; a program
// that is still running then is ended.
inline StartedWindow StartAndClose(std::wstring commandLine) {
    using namespace started_window_detail;
    StartedWindow result;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
        return result;
    }
    result.started = true;
    Search search{started.dwProcessId};
    for (int i = 0; i < 1200 && search.window == nullptr; ++i) {
        EnumWindows(FindMainWindow, reinterpret_cast<LPARAM>(&search));
        if (search.window == nullptr && WaitForSingleObject(started.hProcess, 100) == WAIT_OBJECT_0) break;
    }
    if (search.window != nullptr) {
        result.shown = true;
        // The folder is chosen before the window shows; a box over the window (a
        // folder that cannot be opened) would hold the close.
        Sleep(500);
        result.folderPath = TextOf(GetDlgItem(search.window, IDC_FOLDER_PATH));
        result.fileCount = TextOf(GetDlgItem(search.window, IDC_FILE_LIST_LABEL));
        PostMessageW(search.window, WM_CLOSE, 0, 0);
    }
    result.ended = WaitForSingleObject(started.hProcess, 30000) == WAIT_OBJECT_0;
    if (result.ended) {
        GetExitCodeProcess(started.hProcess, &result.exitCode);
    } else {
        TerminateProcess(started.hProcess, 1);
        WaitForSingleObject(started.hProcess, 10000);
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return result;
}

}  // namespace quillmark::testing
