// Opens a web address with the desktop's opener, started directly, never through a shell.
#include "platform/shell.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/file_system.h"
#include "platform/web_address.h"

extern char** environ;

namespace quillmark::platform {

bool OpenWebAddress(std::u16string_view address) {
    if (!IsWebAddress(address)) return false;
    std::string target = EncodeName(address);
    // The address is one argument of its own; no shell ever parses it.
    char program[] = "xdg-open";
    char* argv[] = {program, target.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The opener's own chatter must not reach our terminal or our pipes.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);

    pid_t child = 0;
    int error = posix_spawnp(&child, program, &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return false;
    // Reap the opener in the background so that it leaves no zombie, without
    // waiting for it here and without touching the process's SIGCHLD handling.
    std::thread([child] { waitpid(child, nullptr, 0); }).detach();
    return true;
}

}  // namespace quillmark::platform
