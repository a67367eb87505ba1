// quillmark-cli.exe: the renames of Quillmark from a console or a script. The
// arguments come from the wide command line, never through the ANSI code page.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_main.h"
#include "pass/interruption.h"
#include "cli/language.h"
#include "platform/file_system.h"

namespace {

// Set once the program's last line is out; the console waits for it on close.
HANDLE g_finished = nullptr;

// Ctrl+C and Ctrl+Break stop the pass between two files, as SIGINT does on Linux.
// Closing the console, logging off and shutting down end the process as soon as
// this handler returns, so it waits (within the few seconds the system allows)
// until the pass has stopped and its summary is out.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            quillmark::RequestStop(130);
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            quillmark::RequestStop(143);
            if (g_finished != nullptr) WaitForSingleObject(g_finished, 4000);
            return TRUE;
        default:
            return FALSE;
    }
}

bool IsConsole(DWORD stream) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(stream), &mode) != 0;
}

// The progress line is redrawn with terminal sequences, which a console shows only
// with virtual-terminal processing on; a console that cannot do it shows no progress.
// The console's own mode is given back when the program ends.
class ConsoleSequences {
public:
    explicit ConsoleSequences(DWORD stream) : m_handle(GetStdHandle(stream)) {
        if (!GetConsoleMode(m_handle, &m_mode)) return;
        m_on = (m_mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
        if (!m_on && SetConsoleMode(m_handle, m_mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) m_on = m_changed = true;
    }
    ~ConsoleSequences() {
        if (m_changed) SetConsoleMode(m_handle, m_mode);
    }
    ConsoleSequences(const ConsoleSequences&) = delete;
    ConsoleSequences& operator=(const ConsoleSequences&) = delete;
    bool on() const { return m_on; }

private:
    HANDLE m_handle;
    DWORD m_mode = 0;
    bool m_on = false;
    bool m_changed = false;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    g_finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    // A file or a pipe gets the bytes as they are: UTF-8, lines ending in "\n".
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    const bool outIsTerminal = IsConsole(STD_OUTPUT_HANDLE);
    static char outBuffer[1 << 16];
    if (!outIsTerminal) std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);

    quillmark::cli::UseUserLanguage();
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::wstring_view arg(argv[i]);
        args.push_back(quillmark::platform::EncodeName(std::u16string(arg.begin(), arg.end())));
    }
    int status = 0;
    {
        const ConsoleSequences sequences(STD_ERROR_HANDLE);
        status = quillmark::cli::RunCommandLine(args, stdout, stderr, sequences.on(), outIsTerminal);
        std::fflush(stdout);
        std::fflush(stderr);
    }
    SetEvent(g_finished);
    return status;
}
