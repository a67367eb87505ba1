// What the POSIX no-replace rename lends the letter-case rename and its mending: the
// parts of a path, a failure's outcome, the reservation and the moves that never replace.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace quillmark::platform::posix {

// The last name of a path, and the folder that holds it, ending in its separator.
std::string_view LastComponent(std::string_view path);
std::string ParentOf(std::string_view path);

// The outcome of a rename of the file at from that failed with errno's code.
RenameResult RenameFailure(int code, const std::string& from);

// The empty file that reserves a new name where the file system refuses the
// no-replace flag: its device and number are known where the reservation had to
// open it.
struct Placeholder {
    bool known = false;  // device and node were read
    dev_t device = 0;
    ino_t node = 0;
};

// Holds the stop signals of a terminal back for the calling thread while it lives,
// in a process that has a controlling terminal: only a terminal sends them (Ctrl+Z,
// a read or a write from the background), and holding them costs two system calls
// a file, which a process without one (the window) is spared.
class StopSignalsHeld {
public:
    StopSignalsHeld();
    ~StopSignalsHeld();
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

private:
    bool m_held = false;
    sigset_t m_before;
};

// Replaces the placeholder by the file a, once the name is confirmed to hold it;
// EEXIST when it holds anything else, EAGAIN when nothing.
int ReplacePlaceholder(const std::string& a, const std::string& b, const Placeholder& made);

// Moves a to b unless b exists, by the given method, or by the flag with the
// reservation behind it when the flag is refused.
int MoveWithoutReplacing(const std::string& a, const std::string& b, FileRenamer::Method method);

}  // namespace quillmark::platform::posix
