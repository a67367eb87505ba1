// quillmark-cli: the renames of Quillmark from a terminal or a script.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_main.h"

int main(int argc, char** argv) {
    // A reader that goes away (quillmark-cli ... | head) must not cut a pass short:
    // the renames go on and the lost output is reported at the end.
    signal(SIGPIPE, SIG_IGN);
    const bool outIsTerminal = isatty(STDOUT_FILENO) != 0;
    static char outBuffer[1 << 16];
    if (!outIsTerminal) std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);
    std::vector<std::string> args(argv + 1, argv + argc);
    return quillmark::cli::RunCommandLine(args, stdout, stderr, isatty(STDERR_FILENO) != 0, outIsTerminal);
}
