// quillmark-cli: the renames of Quillmark from a terminal or a script.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_main.h"
#include "pass/interruption.h"
#include "cli/language.h"

namespace {

// The pass stops between two files and reports how far it got; the status is the
// one a shell gives a program that a signal ended (128 + its number).
void OnStopSignal(int signal) { quillmark::RequestStop(128 + signal); }

void HandleStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // A write to a slow pipe goes on after the signal instead of losing its text.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    // A reader that goes away (quillmark-cli ... | head) must not cut a pass short:
    // the renames go on and the lost output is reported at the end.
    signal(SIGPIPE, SIG_IGN);
    HandleStopSignals();
    const bool outIsTerminal = isatty(STDOUT_FILENO) != 0;
    static char outBuffer[1 << 16];
    if (!outIsTerminal) std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);
    quillmark::cli::UseUserLanguage();
    std::vector<std::string> args(argv + 1, argv + argc);
    return quillmark::cli::RunCommandLine(args, stdout, stderr, isatty(STDERR_FILENO) != 0, outIsTerminal);
}
