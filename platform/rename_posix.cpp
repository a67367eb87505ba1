// POSIX rename that never replaces: renameat2 with its no-replace flag, or, where
// the file system refuses the flag, a reservation of the new name that the file then
// replaces. A change of letter case alone goes to the letter-case rename.
#include "platform/rename_posix.h"

#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/letter_case_rename_posix.h"
#include "platform/system_calls_posix.h"
#include "platform/system_errors_posix.h"

namespace quillmark::platform {
namespace posix {

std::string_view LastComponent(std::string_view path) {
    auto slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string ParentOf(std::string_view path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string_view::npos) return "./";  // joined with a name, it still names this folder
    return std::string(path.substr(0, slash + 1));
}

RenameResult RenameFailure(int code, const std::string& from) { return {CauseOfSystemError(code, from), code}; }

StopSignalsHeld::StopSignalsHeld() {
    static const bool hasTerminal = [] {
        const int fd = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0) close(fd);
        return fd >= 0;
    }();
    if (!hasTerminal) return;
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTSTP);
    sigaddset(&stops, SIGTTIN);
    sigaddset(&stops, SIGTTOU);
    m_held = pthread_sigmask(SIG_BLOCK, &stops, &m_before) == 0;
}

StopSignalsHeld::~StopSignalsHeld() {
    if (m_held) pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
}

namespace {

using Method = FileRenamer::Method;

// Where the file system refuses the no-replace flag (FUSE drivers, NFS), the new
// name is reserved first: created empty, exclusively, by the file system itself,
// which fails when any entry holds the name, whoever made it and however the
// name is spelled on a file system that ignores case. The file then replaces
// that placeholder in one rename(2), and only once the name is confirmed, just
// before, to hold the very empty file that the reservation made.
//
// Why this and nothing weaker: a check followed by rename(2) replaces whatever
// another program or another copy of this one creates in between, and both
// copies then report success over a lost file. A hard link followed by unlink is
// exclusive too, but exFAT and FAT have no links, and a kill between the two
// steps leaves the file under two names. With a reservation, a kill at any
// moment leaves the file under exactly one name, its old or its new; at worst an
// empty placeholder under the new name, which the mending cannot tell from an
// empty file of the user's and so leaves alone.
//
// The placeholder is an ordinary empty file, and another program may move it
// away and move a file of its own into the name, or write into it, while the
// pass is held between the reservation and the rename (Ctrl+Z, a debugger, a
// busy machine). So the name is looked at once more right before the rename: it
// must hold an empty plain file (and, where the reservation had to open the file,
// the very entry it opened: device and number). Anything else is left alone, and
// the rename fails as on a taken name; a name found empty (another copy of this
// program took the placeholder for a file and moved it) is reserved again. On a
// FUSE mount these looks cost the driver nothing: the kernel answers them from
// what the driver's answer to mknod left in its cache, which every change made
// through the mount keeps up to date. In a process with a terminal, its stop
// signals (Ctrl+Z) are held back from the reservation to the rename, so that a
// stop waits for the rename.
// What the system gives no means to close: the instant between the last look
// and the rename (two system calls in a row), in which a program that swaps
// names or writes into the placeholder (with the pass held exactly there by
// SIGSTOP, a debugger or the scheduler) would still lose what it put there; an
// empty file of someone else's swapped in for the placeholder, which nothing
// tells from it (mknod gives no number, and a look for one would be one more
// swap away from the mknod: an empty file, a name lost, no content); a change
// made beneath a FUSE mount, not
// through it (in the folder that bindfs shows), which the kernel sees only when
// its cache expires; and a program that itself replaces names, which could
// replace the placeholder, or the file an instant later.
//
// mknod asks for nothing but the name (no open file, so nothing to flush or
// release on a FUSE mount); where a file system takes no mknod, an exclusive
// open does the same.

// Whether the name still holds the placeholder; errno EAGAIN when it holds nothing
// (another copy of this program moved the placeholder away, and the name may be
// reserved again), EEXIST when it holds anything else.
bool IsPlaceholder(const std::string& path, const Placeholder& made) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        errno = errno == ENOENT ? EAGAIN : EEXIST;
        return false;
    }
    if (S_ISREG(info.st_mode) && info.st_size == 0 &&
        (!made.known || (info.st_dev == made.device && info.st_ino == made.node))) {
        return true;
    }
    errno = EEXIST;
    return false;
}

// Makes the placeholder; made tells its device and number where an open made it.
int Reserve(const std::string& path, Placeholder& made) {
    made = {};
    if (Calls().mknod(path.c_str(), S_IFREG | 0600, 0) != 0) {
        if (errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP) return -1;
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return -1;
        struct stat info {};
        if (fstat(fd, &info) == 0) made = {true, info.st_dev, info.st_ino};
        close(fd);
        return 0;
    }
    return 0;
}

// Takes back the placeholder of a rename that failed, and only it: another copy of
// this program that listed the folder in the instant the placeholder stood there
// can take it for a file and move it away, and then move a file of its own into
// the name. (A placeholder moved away that way stays where it went, an empty file;
// nothing is lost.)
void TakeBackPlaceholder(const std::string& path, const Placeholder& made) {
    if (IsPlaceholder(path, made)) Calls().unlink(path.c_str());
}

// The reservation and the rename over it; made again, a few times, when another
// copy of this program moved the placeholder away meanwhile.
int MoveByReservation(const std::string& a, const std::string& b) {
    StopSignalsHeld held;
    for (int attempt = 1;; ++attempt) {
        Placeholder made;
        if (Reserve(b, made) == 0 && ReplacePlaceholder(a, b, made) == 0) return 0;
        if (errno != EAGAIN) return -1;
        if (attempt == 3) {
            errno = EEXIST;
            return -1;
        }
    }
}

}  // namespace

int ReplacePlaceholder(const std::string& a, const std::string& b, const Placeholder& made) {
    if (!IsPlaceholder(b, made)) return -1;
    if (Calls().rename(a.c_str(), b.c_str()) == 0) return 0;
    const int code = errno;
    TakeBackPlaceholder(b, made);
    errno = code;
    return -1;
}

int MoveWithoutReplacing(const std::string& a, const std::string& b, Method method) {
    if (method == Method::reserveThenReplace) return MoveByReservation(a, b);
    if (Calls().renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL) return -1;
    return MoveByReservation(a, b);
}

}  // namespace posix

namespace {

using posix::Calls;
using posix::LastComponent;
using posix::ParentOf;
using posix::RenameFailure;
using posix::WorkingName;

}  // namespace

FileRenamer::FileRenamer() = default;
FileRenamer::~FileRenamer() = default;

bool FailureEndsPass(const RenameResult& result) {
    if (result.ok()) return false;
    switch (result.systemCode) {
        case EROFS:     // a read-only file system
        case EACCES:    // no right to write in the folder: a rename needs it for any file
        case ENODEV:    // the device is gone
        case ENXIO:
        case ENOTCONN:  // a FUSE driver or a share that is gone
        case ESTALE:    // a network file system's folder that is gone
        case EIO:       // a disk pulled out says this of everything on it
            return true;
        default:
            return false;
    }
}

RenameResult FileRenamer::Rename(const std::u16string& fromName, const std::u16string& toName) {
    const std::string from = EncodeName(fromName);
    const std::string to = EncodeName(toName);
    // The system would cut a path at a null character and rename to another name.
    if (from.find('\0') != std::string::npos || to.find('\0') != std::string::npos) return {FileErrorCause::badPath, EINVAL};
    // The working names of a letter-case change are given by that rename alone.
    if (to != from && posix::KindOfName(LastComponent(to)) != WorkingName::none) return {FileErrorCause::reservedName, 0};

    // Where the flag is refused, a change of letter case alone always goes through
    // the temporary name: the placeholder of a direct rename could be all that the
    // driver finds under the old spelling, and it would "rename" it onto itself.
    const auto letterCaseOnly = [&] {
        return ParentOf(from) == ParentOf(to) && SameNameButForLetterCase(LastComponent(from), LastComponent(to));
    };
    int result = -1;
    int code = 0;
    if (m_method == Method::noReplaceFlag) {
        result = Calls().renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
        code = errno;
        if (result != 0 && code == EINVAL) {
            // Some file systems (FUSE, NFS) refuse the flag itself. EINVAL may also be
            // the name's fault, so the reservation is kept for the pass only once it
            // has shown that the name was fine.
            if (letterCaseOnly()) {
                const RenameResult changed = posix::RenameLetterCase(from, to, Method::reserveThenReplace);
                if (changed.ok() || changed.systemCode != EINVAL) m_method = Method::reserveThenReplace;
                return changed;
            }
            result = posix::MoveByReservation(from, to);
            code = errno;
            if (result == 0 || code != EINVAL) m_method = Method::reserveThenReplace;
        }
    } else if (letterCaseOnly()) {
        return posix::RenameLetterCase(from, to, m_method);
    } else {
        result = posix::MoveByReservation(from, to);
        code = errno;
    }
    if (result == 0) return {};

    if (code == EEXIST) {
        // Windows renames a file to its own name and changes the letter case of a
        // name in place, and users expect the same here.
        if (from == to) return {};
        if (letterCaseOnly()) return posix::RenameLetterCase(from, to, m_method);
    }
    return RenameFailure(code, from);
}

}  // namespace quillmark::platform
