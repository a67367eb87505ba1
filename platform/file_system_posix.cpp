// POSIX directory search and no-replace rename, with the mending of renames that a
// kill cut short.
#include "platform/file_system.h"
#include "platform/crc32.h"
#include "platform/state_files.h"
#include "platform/system_calls_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace quillmark::platform {
namespace {

bool IsDots(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Whether an entry is no file that a pass renames: a directory, or an entry of
// another kind (a FIFO, a socket, a device), which Windows has none of and whose
// name a program of its own may be using. d_type first; a stat only when the type
// is unknown or a link. A link counts as what it leads to; a dangling link, which
// leads nowhere, as a file.
bool EntryIsNoFile(int folderFd, const dirent* entry) {
    if (entry->d_type == DT_REG) return false;
    if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) return true;
    struct stat info {};
    if (entry->d_type == DT_UNKNOWN) {
        if (fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
        if (!S_ISLNK(info.st_mode)) return !S_ISREG(info.st_mode);
    }
    if (fstatat(folderFd, entry->d_name, &info, 0) != 0) return false;
    return !S_ISREG(info.st_mode);
}

FileErrorCause CauseOf(int code, const std::string& from) {
    switch (code) {
        case ENOENT: {
            // Either the file itself is gone, or a folder named in the new name is missing.
            struct stat info {};
            return lstat(from.c_str(), &info) != 0 ? FileErrorCause::fileNotFound : FileErrorCause::badPath;
        }
        case EEXIST:
        case ENOTEMPTY:
        case EACCES:
        case EPERM:
        case EROFS:
            return FileErrorCause::accessDenied;
        case ENAMETOOLONG:
        case EXDEV:
        case ENOTDIR:
        case EISDIR:
        case EINVAL:
        case ELOOP:
        case EILSEQ:  // a name the file system cannot store, as ntfs-3g and exfat say of invalid UTF-8
            return FileErrorCause::badPath;
        case EBUSY:
        case ETXTBSY:
            return FileErrorCause::sharingViolation;
        case ENOSPC:
        case EDQUOT:
            return FileErrorCause::diskFull;
        case EMFILE:
        case ENFILE:
            return FileErrorCause::tooManyOpenFiles;
        case EIO:
            return FileErrorCause::hardIO;
        default:
            return FileErrorCause::genericException;
    }
}

std::string_view LastComponent(std::string_view path) {
    auto slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string ParentOf(std::string_view path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string_view::npos) return "./";  // joined with a name, it still names this folder
    return std::string(path.substr(0, slash + 1));
}

RenameResult Failure(int code, const std::string& from) { return {CauseOf(code, from), code}; }

// The working names of a rename that changes only the letter case of a name:
// ".quillmark-" + 16 hex digits + ".rec" for the record of the two names, and the
// same + ".tmp" for the file between its two names. A rename never gives a file
// such a name, and only a record in the form that this program writes (checked
// whole, with its CRC) makes the two its own: the listing leaves out only those,
// and the mending touches nothing else.
constexpr std::string_view kWorkPrefix = ".quillmark-";
constexpr std::size_t kTokenDigits = 16;
constexpr std::string_view kRecordSuffix = ".rec";
constexpr std::string_view kTemporarySuffix = ".tmp";

enum class WorkingName { none, record, temporary };

WorkingName KindOfName(std::string_view name) {
    if (name.size() != kWorkPrefix.size() + kTokenDigits + 4 || !name.starts_with(kWorkPrefix)) return WorkingName::none;
    for (char digit : name.substr(kWorkPrefix.size(), kTokenDigits)) {
        if (!((digit >= '0' && digit <= '9') || (digit >= 'a' && digit <= 'f'))) return WorkingName::none;
    }
    const std::string_view suffix = name.substr(kWorkPrefix.size() + kTokenDigits);
    if (suffix == kRecordSuffix) return WorkingName::record;
    if (suffix == kTemporarySuffix) return WorkingName::temporary;
    return WorkingName::none;
}

std::string_view TokenOf(std::string_view workingName) { return workingName.substr(kWorkPrefix.size(), kTokenDigits); }

std::string WorkingPath(const std::string& folder, std::string_view token, std::string_view suffix) {
    std::string path = folder;
    path.append(kWorkPrefix).append(token).append(suffix);
    return path;
}

// A single name of a folder: no separator, not "." or "..", not empty (a zero byte
// cannot be in it: it ends each name of a record).
bool IsSingleName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos && name.size() <= 4096;
}

// A record: the form's name, then the token of its working names, the old name,
// the new name and the CRC-32 of all that in eight hex digits, each ended by a
// zero byte. It is written once, whole, before the file leaves its old name, and
// never changed: some FUSE drivers (fusefat) cannot write into a file at an offset
// after its first write, so a record that noted its steps in place would be
// damaged there.
constexpr std::string_view kRecordForm = "quillmark-letter-case-rename 1";
constexpr std::size_t kLongestRecord = kRecordForm.size() + kTokenDigits + 2 * 4096 + 8 + 5;

std::string RecordContent(std::string_view token, std::string_view oldName, std::string_view newName) {
    std::string content(kRecordForm);
    content.push_back('\0');
    content.append(token).push_back('\0');
    content.append(oldName).push_back('\0');
    content.append(newName).push_back('\0');
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(Crc32(content)));
    content.append(crc, 8).push_back('\0');
    return content;
}

struct Record {
    std::string oldName;
    std::string newName;
};

// The record, when the content is whole and in this program's form, for the token
// of its own file name, and both names are single names of the folder that differ
// in letter case alone, as the records of this program's renames do.
std::optional<Record> ParseRecord(std::string_view content, std::string_view token) {
    std::string_view fields[5];
    std::size_t at = 0;
    for (std::string_view& field : fields) {
        const std::size_t end = content.find('\0', at);
        if (end == std::string_view::npos) return std::nullopt;
        field = content.substr(at, end - at);
        at = end + 1;
    }
    if (at != content.size()) return std::nullopt;
    if (fields[0] != kRecordForm || fields[1] != token || fields[4].size() != 8) return std::nullopt;
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(Crc32(content.substr(0, at - 9))));
    if (fields[4] != std::string_view(crc, 8)) return std::nullopt;
    const std::string_view oldName = fields[2];
    const std::string_view newName = fields[3];
    if (!IsSingleName(oldName) || !IsSingleName(newName) || oldName == newName) return std::nullopt;
    if (KindOfName(oldName) != WorkingName::none || KindOfName(newName) != WorkingName::none) return std::nullopt;
    if (FoldLetterCase(oldName) != FoldLetterCase(newName)) return std::nullopt;
    return Record{std::string(oldName), std::string(newName)};
}

}  // namespace

bool IsWorkingName(std::string_view name) { return KindOfName(name) != WorkingName::none; }

FileRenamer::FileRenamer() = default;
FileRenamer::~FileRenamer() = default;

namespace posix {
namespace {

int RealRenameat2(int oldFolder, const char* oldPath, int newFolder, const char* newPath, unsigned flags) {
    return ::renameat2(oldFolder, oldPath, newFolder, newPath, flags);
}

const SystemCalls kRealCalls{RealRenameat2, ::mknod, ::unlink, ::rename, ::fdatasync, ::fsync, ::syncfs};
const SystemCalls* g_calls = &kRealCalls;

}  // namespace

const SystemCalls& Calls() { return *g_calls; }
const SystemCalls& RealSystemCalls() { return kRealCalls; }
void SetSystemCallsForTesting(const SystemCalls* calls) { g_calls = calls != nullptr ? calls : &kRealCalls; }

}  // namespace posix

namespace {

using posix::Calls;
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
struct Placeholder {
    bool known = false;  // device and node were read
    dev_t device = 0;
    ino_t node = 0;
};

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

// Holds the stop signals of a terminal back for the calling thread while it lives,
// in a process that has a controlling terminal: only a terminal sends them (Ctrl+Z,
// a read or a write from the background), and holding them costs two system calls
// a file, which a process without one (the window) is spared.
class StopSignalsHeld {
public:
    StopSignalsHeld() {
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
    ~StopSignalsHeld() {
        if (m_held) pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
    }
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

private:
    bool m_held = false;
    sigset_t m_before;
};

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

// Replaces the placeholder by the file a, once the name is confirmed to hold it;
// EEXIST when it holds anything else, EAGAIN when nothing.
int ReplacePlaceholder(const std::string& a, const std::string& b, const Placeholder& made) {
    if (!IsPlaceholder(b, made)) return -1;
    if (Calls().rename(a.c_str(), b.c_str()) == 0) return 0;
    const int code = errno;
    TakeBackPlaceholder(b, made);
    errno = code;
    return -1;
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

// Moves a to b unless b exists, by the given method, or by the flag with the
// reservation behind it when the flag is refused.
int MoveWithoutReplacing(const std::string& a, const std::string& b, Method method) {
    if (method == Method::reserveThenReplace) return MoveByReservation(a, b);
    if (Calls().renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL) return -1;
    return MoveByReservation(a, b);
}

std::string RandomToken() {
    static std::mutex mutex;
    static std::mt19937_64 random{std::random_device{}() ^ (static_cast<std::uint64_t>(getpid()) << 32)};
    std::uint64_t value = 0;
    {
        std::lock_guard lock(mutex);
        value = random();
    }
    char digits[kTokenDigits + 1];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(value));
    return digits;
}

// Removes a record of ours, closed just before, and makes sure that its name is gone.
// A FUSE driver hears of a close only after close() has returned (the kernel sends
// it on without waiting), and a share that still holds the file open meanwhile
// refuses to remove it (smbnetfs over SMB: EBUSY): the record would stay, seen by
// every user of the share. So a removal refused as busy is tried again, for up to
// half a second, and one reported done is held done only once the name is gone.
void RemoveRecord(const std::string& record) {
    std::chrono::milliseconds pause(1);
    for (int attempt = 1;; ++attempt) {
        if (Calls().unlink(record.c_str()) != 0 && errno != ENOENT && errno != EBUSY) return;
        struct stat info {};
        if (lstat(record.c_str(), &info) != 0 && errno == ENOENT) return;
        if (attempt == 10) return;
        std::this_thread::sleep_for(pause);
        pause *= 2;
    }
}

// The folder's own lock (flock, which FUSE keeps in the kernel when the driver has
// none): shared while a rename makes, locks and writes its record, exclusive while
// a listing sorts out and mends the working names, so that it never meets a record
// not yet locked and written.
class FolderLock {
public:
    FolderLock(const std::string& folder, int operation) {
        m_fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd >= 0) flock(m_fd, operation);
    }
    ~FolderLock() { Release(); }
    void Release() {
        if (m_fd >= 0) close(m_fd);
        m_fd = -1;
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int m_fd = -1;
};

// Changes only the letter case of a name, through a temporary name of its own: a
// file system that ignores case finds the file itself under the new name, so the
// rename in one step is refused (no-replace) or does nothing at all (the kernel
// takes two names of one entry as done; a FUSE driver, asked to rename a name
// that the kernel still knows under another spelling, may "rename" the new name's
// placeholder onto itself). Whether the new name is only this file is judged by
// the folder: once the file has left for the temporary name, the new name is free
// or it is not. A record of both names, locked for as long as it is needed, lets
// the next listing for a pass put the file back under one of them after a kill.
RenameResult RenameLetterCase(const std::string& from, const std::string& to, Method method) {
    const std::string folder = ParentOf(from);
    const std::string oldName(LastComponent(from));
    const std::string newName(LastComponent(to));
    std::string token;
    std::string record;
    int recordFd = -1;
    std::string content;
    {
        // Held until the record is written, so that a listing never meets it half made.
        FolderLock shared(folder, LOCK_SH);
        for (int attempt = 0; attempt < 8 && recordFd < 0; ++attempt) {
            token = RandomToken();
            record = WorkingPath(folder, token, kRecordSuffix);
            recordFd = open(record.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (recordFd < 0 && errno != EEXIST) break;
        }
        if (recordFd < 0) return Failure(errno, from);
        flock(recordFd, LOCK_EX);
        content = RecordContent(token, oldName, newName);
        errno = 0;
        if (write(recordFd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
            const int code = errno != 0 ? errno : ENOSPC;
            close(recordFd);  // before the unlink: FUSE keeps an open file that is unlinked under yet another name
            RemoveRecord(record);
            return Failure(code, from);
        }
    }
    const auto dropRecord = [&] {
        close(recordFd);
        RemoveRecord(record);
    };

    // The temporary name belongs to this record alone, so a plain rename can take it.
    const std::string temporary = WorkingPath(folder, token, kTemporarySuffix);
    if (Calls().rename(from.c_str(), temporary.c_str()) != 0) {
        const int code = errno;
        dropRecord();
        return Failure(code, from);
    }
    if (MoveWithoutReplacing(temporary, to, method) == 0) {
        dropRecord();
        return {};
    }
    const int code = errno;
    if (MoveWithoutReplacing(temporary, from, method) == 0) {
        dropRecord();
        return Failure(code, from);
    }
    // Both names were taken in the meantime: the file stays under the temporary
    // name, and the record lets the next listing in this folder try again.
    close(recordFd);
    return Failure(code, from);
}

// An entry of a listing set aside: a working name, to be sorted out after the search.
struct SetAside {
    std::string name;
    bool isDirectory = false;
    std::uint64_t id = 0;
};

// What becomes of a record and its temporary file in a listing.
struct Settled {
    bool ours = false;         // a record of this program: both names are left out of the listing
    std::string fileName;      // where its file is (or, foreseen, will be) reported; empty for nowhere
    std::uint64_t fileId = 0;
    bool listedAlready = false;  // the file replaced the placeholder, which the search reported under that name
};

// Sorts out one record found in a folder, with the folder locked against new
// records. A record that is not whole and in this program's form is not ours, and
// it and its temporary name stay as they are, listed as ordinary files. A record
// that a live pass holds is left to that pass. Otherwise, in a listing that mends:
// the file under the temporary name goes under its new name, or its old one if the
// new is taken, never replacing anything but the pass's own placeholder; the record
// goes once the file has a name. A file that can go nowhere (both names taken)
// stays, and is listed, under the temporary name. A listing that foresees does the
// same in thought only; one that keeps changes nothing.
Settled SettleRecord(const std::string& folder, std::string_view recordName, Leftovers leftovers,
                     std::set<std::string>& claimed) {
    Settled settled;
    const std::string record = folder + std::string(recordName);
    // Open for writing too: where flock is carried by POSIX locks (NFS) a write lock
    // needs it. Never follow a link, never wait on a pipe.
    const int fd = open(record.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return settled;
    struct stat recordInfo {};
    if (fstat(fd, &recordInfo) != 0 || !S_ISREG(recordInfo.st_mode) ||
        recordInfo.st_size > static_cast<off_t>(kLongestRecord)) {
        close(fd);
        return settled;
    }
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;  // a live pass holds it, or locks do not work here
    std::string content(static_cast<std::size_t>(recordInfo.st_size) + 1, '\0');
    std::size_t size = 0;
    for (ssize_t got; size < content.size() && (got = pread(fd, content.data() + size, content.size() - size,
                                                            static_cast<off_t>(size))) > 0;) {
        size += static_cast<std::size_t>(got);
    }
    content.resize(size);
    const std::string_view token = TokenOf(recordName);
    const std::optional<Record> parsed = ParseRecord(content, token);
    const std::string temporary = WorkingPath(folder, token, kTemporarySuffix);
    if (!parsed) {
        close(fd);
        // An empty record with no temporary file beside it is what a kill between
        // the record's creation and its write leaves (the file never left its name):
        // it holds nothing, and a listing for a pass removes it. A record of a live
        // pass, not yet written, is not met under the folder's lock; one held all the
        // same is left to its holder.
        struct stat beside {};
        if (size == 0 && (held || lstat(temporary.c_str(), &beside) != 0)) {
            settled.ours = true;
            if (!held && leftovers == Leftovers::mend) RemoveRecord(record);
        }
        return settled;
    }
    settled.ours = true;
    struct stat info {};
    // A rename of a pass only ever moves what the listing takes for a file.
    struct stat followed {};
    const bool fileThere = lstat(temporary.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) &&
                           !(S_ISLNK(info.st_mode) && stat(temporary.c_str(), &followed) == 0 && S_ISDIR(followed.st_mode));
    if (held || leftovers == Leftovers::keep) {
        close(fd);
        return settled;
    }
    if (!fileThere) {
        // The file never left its name, or reached its new one: nothing to mend.
        close(fd);
        if (leftovers == Leftovers::mend && lstat(temporary.c_str(), &info) != 0) RemoveRecord(record);
        return settled;
    }
    settled.fileId = info.st_ino;
    const std::string oldPath = folder + parsed->oldName;
    const std::string newPath = folder + parsed->newName;
    // The kill came between the reservation of the new name and the rename over it
    // when the new name holds an empty plain file no older than the record, which was
    // written before the file left its old name: the placeholder, made after it. An
    // empty file of someone else's is older, unless made in the instants after (and
    // then it is an empty file: a name lost, no content).
    // An SMB share stamps a file with the time its last handle closed, so a record
    // whose writer was killed carries the time of the kill, after the placeholder's.
    // There the folder ignores letter case, though, and then nothing but the file
    // itself can have stood under the new name before it left its old one: the old
    // name leads to the very same empty file (the same time to the nanosecond; a FUSE
    // driver may number each spelling of a name anew).
    const auto placeholderAtNewName = [&](Placeholder& found) {
        struct stat target {};
        if (lstat(newPath.c_str(), &target) != 0 || !S_ISREG(target.st_mode) || target.st_size != 0) return false;
        found = {true, target.st_dev, target.st_ino};
        const auto notBefore = [](const timespec& a, const timespec& b) {
            return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec >= b.tv_nsec);
        };
        if (notBefore(target.st_mtim, recordInfo.st_mtim)) return true;
        struct stat old {};
        return lstat(oldPath.c_str(), &old) == 0 && S_ISREG(old.st_mode) && old.st_size == 0 &&
               old.st_mtim.tv_sec == target.st_mtim.tv_sec && old.st_mtim.tv_nsec == target.st_mtim.tv_nsec;
    };
    if (leftovers == Leftovers::foresee) {
        close(fd);
        struct stat other {};
        Placeholder found;
        auto freeName = [&](const std::string& name, const std::string& path) {
            return !claimed.contains(FoldLetterCase(name)) && lstat(path.c_str(), &other) != 0 && errno == ENOENT;
        };
        if (freeName(parsed->newName, newPath)) {
            settled.fileName = parsed->newName;
        } else if (!claimed.contains(FoldLetterCase(parsed->newName)) && placeholderAtNewName(found)) {
            settled.fileName = parsed->newName;
            settled.listedAlready = true;
        } else if (freeName(parsed->oldName, oldPath)) {
            settled.fileName = parsed->oldName;
        } else {
            settled.fileName = std::string(kWorkPrefix) + std::string(token) + std::string(kTemporarySuffix);
        }
        claimed.insert(FoldLetterCase(settled.fileName));
        return settled;
    }
    if (MoveWithoutReplacing(temporary, newPath, Method::noReplaceFlag) == 0) {
        settled.fileName = parsed->newName;
    } else {
        Placeholder found;
        if (errno == EEXIST && placeholderAtNewName(found)) {
            StopSignalsHeld stopsHeld;
            if (ReplacePlaceholder(temporary, newPath, found) == 0) {
                settled.fileName = parsed->newName;
                settled.listedAlready = true;
            }
        }
        if (settled.fileName.empty() && MoveWithoutReplacing(temporary, oldPath, Method::noReplaceFlag) == 0) {
            settled.fileName = parsed->oldName;
        }
    }
    close(fd);  // before the unlink: FUSE keeps an open file that is unlinked under yet another name
    if (settled.fileName.empty()) {
        settled.fileName = std::string(kWorkPrefix) + std::string(token) + std::string(kTemporarySuffix);
    } else {
        RemoveRecord(record);
    }
    return settled;
}

bool IsDirectoryAt(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Sorts out the working names that a search set aside, and reports those that are
// not provably ours, and the files that the mending put (or would put) back.
void SettleWorkingNames(const std::string& folder, const std::vector<SetAside>& setAside, Leftovers leftovers,
                        const EntryVisitor& visit) {
    // Under the folder's lock no rename makes a record: each record found is whole
    // and locked by its live pass, or left by a dead one.
    FolderLock exclusive(folder, LOCK_EX);
    std::set<std::string> claimed;  // names that a foreseen mending gives, in one letter case
    std::map<std::string, Settled, std::less<>> records;  // by token
    for (const SetAside& entry : setAside) {
        if (KindOfName(entry.name) != WorkingName::record) continue;
        records.emplace(std::string(TokenOf(entry.name)), SettleRecord(folder, entry.name, leftovers, claimed));
    }
    exclusive.Release();
    // A record of ours is left out, and so is its temporary name unless a folder has it.
    for (const SetAside& entry : setAside) {
        const auto found = records.find(TokenOf(entry.name));
        if (found == records.end() || !found->second.ours ||
            (KindOfName(entry.name) == WorkingName::temporary && entry.isDirectory)) {
            visit(DecodeName(entry.name), entry.isDirectory, entry.id);
        }
    }
    for (const auto& [token, settled] : records) {
        if (!settled.ours || settled.fileName.empty() || settled.listedAlready) continue;
        visit(DecodeName(settled.fileName), IsDirectoryAt(folder + settled.fileName), settled.fileId);
    }
}

}  // namespace

bool SearchDirectory(std::u16string_view folderPath, const EntryVisitor& visit, Leftovers leftovers) {
    const std::string path = EncodeName(folderPath);
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return false;
    const int fd = dirfd(dir);
    std::vector<SetAside> setAside;
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir);
        if (entry == nullptr) break;  // the end, or a read error: keep what was found
        if (IsDots(entry->d_name)) continue;
        if (entry->d_name[0] == '.' && entry->d_name[1] == 'q' && KindOfName(entry->d_name) != WorkingName::none) {
            setAside.push_back({entry->d_name, EntryIsNoFile(fd, entry), entry->d_ino});
            continue;
        }
        visit(DecodeName(entry->d_name), EntryIsNoFile(fd, entry), entry->d_ino);
    }
    closedir(dir);
    if (!setAside.empty()) SettleWorkingNames(path, setAside, leftovers, visit);
    return true;
}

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
    if (to != from && KindOfName(LastComponent(to)) != WorkingName::none) return {FileErrorCause::reservedName, 0};

    // Where the flag is refused, a change of letter case alone always goes through
    // the temporary name: the placeholder of a direct rename could be all that the
    // driver finds under the old spelling, and it would "rename" it onto itself.
    const auto letterCaseOnly = [&] {
        return from != to && ParentOf(from) == ParentOf(to) &&
               FoldLetterCase(LastComponent(from)) == FoldLetterCase(LastComponent(to));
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
                const RenameResult changed = RenameLetterCase(from, to, Method::reserveThenReplace);
                if (changed.ok() || changed.systemCode != EINVAL) m_method = Method::reserveThenReplace;
                return changed;
            }
            result = MoveByReservation(from, to);
            code = errno;
            if (result == 0 || code != EINVAL) m_method = Method::reserveThenReplace;
        }
    } else if (letterCaseOnly()) {
        return RenameLetterCase(from, to, m_method);
    } else {
        result = MoveByReservation(from, to);
        code = errno;
    }
    if (result == 0) return {};

    if (code == EEXIST) {
        // Windows renames a file to its own name and changes the letter case of a
        // name in place, and users expect the same here.
        if (from == to) return {};
        if (letterCaseOnly()) return RenameLetterCase(from, to, m_method);
    }
    return Failure(code, from);
}

bool NameTooLong(std::u16string_view path) {
    struct stat info {};
    return lstat(EncodeName(path).c_str(), &info) != 0 && errno == ENAMETOOLONG;
}

namespace {

// The type of a FUSE mount ("fuse.fusefat"), from the mount table.
std::string FuseMountType(const std::string& path) {
    struct statx info {};
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_MNT_ID, &info) != 0 || !(info.stx_mask & STATX_MNT_ID)) return {};
    std::ifstream table("/proc/self/mountinfo");
    const std::string id = std::to_string(info.stx_mnt_id) + " ";
    for (std::string line; std::getline(table, line);) {
        if (!line.starts_with(id)) continue;
        const std::size_t dash = line.find(" - ");
        if (dash == std::string::npos) return {};
        const std::size_t end = line.find(' ', dash + 3);
        return line.substr(dash + 3, end == std::string::npos ? std::string::npos : end - dash - 3);
    }
    return {};
}

}  // namespace

LetterCaseRule FolderLetterCase(std::u16string_view folderPath) {
    const std::string path = EncodeName(folderPath);
    struct statfs info {};
    if (statfs(path.c_str(), &info) != 0) return LetterCaseRule::unknown;
    switch (static_cast<unsigned long>(info.f_type)) {
        case 0x4d44:      // FAT (vfat, msdos)
        case 0x2011BAB0:  // exFAT
        case 0x482b:      // HFS+
            return LetterCaseRule::ignored;
        case 0x65735546: {  // FUSE: the driver's name, where the mount gives it
            const std::string type = FuseMountType(path);
            if (type == "fuse.fusefat" || type == "fuse.exfat" || type == "fuseblk.exfat") return LetterCaseRule::ignored;
            return LetterCaseRule::unknown;
        }
        case 0xEF53:        // ext2, ext3, ext4
        case 0x01021994:    // tmpfs
        case 0xF2F52010:    // f2fs
        case 0x58465342:    // xfs
        case 0x9123683E: {  // btrfs
            // Exact, unless the folder carries the casefold flag (ext4, f2fs, tmpfs).
            const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0) return LetterCaseRule::unknown;
            int flags = 0;
            const bool read = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
            close(fd);
#if defined(FS_CASEFOLD_FL)
            if (read && (flags & FS_CASEFOLD_FL)) return LetterCaseRule::ignored;
#endif
            return LetterCaseRule::exact;
        }
        default:
            return LetterCaseRule::unknown;  // NTFS, SMB, NFS: it depends on the options or the server
    }
}

std::int64_t FileTimeStep(std::u16string_view folderPath) {
    constexpr std::int64_t kTwoSeconds = 2'000'000'000;
    const std::string path = EncodeName(folderPath);
    struct statfs info {};
    if (statfs(path.c_str(), &info) != 0) return kTwoSeconds;
    switch (static_cast<unsigned long>(info.f_type)) {
        case 0xEF53:      // ext2, ext3, ext4: the kernel's clock, cut (never rounded up) where an inode is small
        case 0x01021994:  // tmpfs
        case 0xF2F52010:  // f2fs
        case 0x58465342:  // xfs
        case 0x9123683E:  // btrfs
            return 1;
        case 0x2011BAB0:  // exFAT: hundredths of a second
            return 10'000'000;
        case 0x7366746E:  // NTFS (ntfs3): FILETIME's 100-nanosecond ticks
        case 0x5346544E:
            return 100;
        default:
            // FAT (vfat, msdos); FUSE drivers, which mostly do not say which they
            // are (fusefat keeps two seconds and stamps a rename with its own time,
            // exfat-fuse whole seconds, sshfs whole seconds of the server's clock,
            // bindfs whatever it shows); NFS, SMB and file systems not known here.
            return kTwoSeconds;
    }
}

bool IsDirectory(std::u16string_view path) {
    struct stat info {};
    return stat(EncodeName(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::size_t MaxNameBytes(std::u16string_view folderPath) {
    struct statvfs info {};
    if (statvfs(EncodeName(folderPath).c_str(), &info) == 0 && info.f_namemax > 0) return info.f_namemax;
    return 255;
}

FolderIdentity IdentifyFolder(std::u16string_view path) {
    FolderIdentity identity;
    struct statx info {};
    if (statx(AT_FDCWD, EncodeName(path).c_str(), 0, STATX_TYPE | STATX_INO | STATX_MNT_ID, &info) != 0) {
        // A missing folder on the way is a bad path: the file itself is there.
        identity.cause = errno == ENOENT ? FileErrorCause::badPath : CauseOf(errno, {});
        return identity;
    }
    if (!S_ISDIR(info.stx_mode)) {
        identity.cause = FileErrorCause::badPath;  // what ENOTDIR is sorted into
        return identity;
    }
    identity.device = makedev(info.stx_dev_major, info.stx_dev_minor);
    identity.node = info.stx_ino;
    // A rename never crosses mounts, not even two mounts of one device.
    if (info.stx_mask & STATX_MNT_ID) identity.mount = info.stx_mnt_id;
    return identity;
}

bool EntryExists(std::u16string_view path) {
    struct stat info {};
    return lstat(EncodeName(path).c_str(), &info) == 0;
}

bool SyncFolder(std::u16string_view folderPath) {
    const int fd = ::open(EncodeName(folderPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool synced = Calls().fsync(fd) == 0;
    // Some file systems take no sync of a folder (EINVAL); the sync of the whole file
    // system is then the only way to its entries.
    if (!synced && (errno == EINVAL || errno == ENOTSUP || errno == ENOSYS || errno == EBADF)) {
        synced = Calls().syncfs(fd) == 0;
    }
    ::close(fd);
    return synced;
}

}  // namespace quillmark::platform
