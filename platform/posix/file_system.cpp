// POSIX directory search and no-replace rename, with the mending of renames that a
// kill cut short.
#include "platform/file_system.h"
#include "platform/posix/system_calls.h"

#include <dirent.h>
#include <fcntl.h>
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
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <vector>

namespace quillmark::platform {
namespace {

bool IsDots(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// d_type first; a stat only when the type is unknown or a link. A link to a
// directory counts as a directory; a link to a file, and a dangling link, as a file.
bool EntryIsDirectory(int folderFd, const dirent* entry) {
    if (entry->d_type == DT_DIR) return true;
    if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) return false;
    struct stat info {};
    if (entry->d_type == DT_UNKNOWN) {
        if (fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
        if (!S_ISLNK(info.st_mode)) return S_ISDIR(info.st_mode);
    }
    if (fstatat(folderFd, entry->d_name, &info, 0) != 0) return false;
    return S_ISDIR(info.st_mode);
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
// same + ".tmp" for the file between its two names. Nothing else is ever given
// such a name, so the listing leaves them out and the mending touches only them.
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

// Folders whose listing showed a record left behind; the next pass there mends
// them before its first rename. The window and the terminal both list a folder
// before they rename in it, and only a pass changes anything, so a preview never does.
std::mutex g_pendingMutex;
std::set<std::string> g_pendingFolders;
std::atomic<bool> g_anyPending{false};

void NotePendingFolder(std::string folder) {
    std::lock_guard lock(g_pendingMutex);
    g_pendingFolders.insert(std::move(folder));
    g_anyPending = true;
}

bool TakePendingFolder(const std::string& folder) {
    std::lock_guard lock(g_pendingMutex);
    const bool found = g_pendingFolders.erase(folder) > 0;
    g_anyPending = !g_pendingFolders.empty();
    return found;
}

}  // namespace

bool SearchDirectoryIdentified(std::u16string_view folderPath, const IdentifiedEntryVisitor& visit) {
    std::string path = EncodeName(folderPath);
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return false;
    int fd = dirfd(dir);
    bool sawRecord = false;
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir);
        if (entry == nullptr) break;  // the end, or a read error: keep what was found
        if (IsDots(entry->d_name)) continue;
        if (entry->d_name[0] == '.' && entry->d_name[1] == 'q') {
            const WorkingName kind = KindOfName(entry->d_name);
            if (kind == WorkingName::record) sawRecord = true;
            if (kind != WorkingName::none) continue;
        }
        visit(DecodeName(entry->d_name), EntryIsDirectory(fd, entry), entry->d_ino);
    }
    closedir(dir);
    if (sawRecord) NotePendingFolder(path);
    return true;
}

bool SearchDirectory(std::u16string_view folderPath, const EntryVisitor& visit) {
    return SearchDirectoryIdentified(folderPath, [&visit](std::u16string&& name, bool isDirectory, std::uint64_t) {
        visit(std::move(name), isDirectory);
    });
}

FileRenamer::FileRenamer() = default;
FileRenamer::~FileRenamer() = default;

namespace posix {
namespace {

int RealRenameat2(int oldFolder, const char* oldPath, int newFolder, const char* newPath, unsigned flags) {
    return ::renameat2(oldFolder, oldPath, newFolder, newPath, flags);
}

const SystemCalls kRealCalls{RealRenameat2, ::mknod, ::unlink, ::rename};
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
// that placeholder, which only this rename knows of, in one rename(2).
//
// Why this and nothing weaker: a check followed by rename(2) replaces whatever
// another program or another copy of this one creates in between, and both
// copies then report success over a lost file. A hard link followed by unlink is
// exclusive too, but exFAT and FAT have no links, and a kill between the two
// steps leaves the file under two names. With a reservation, a kill at any
// moment leaves the file under exactly one name, its old or its new; at worst an
// empty placeholder under the new name, which the mending cannot tell from an
// empty file of the user's and so leaves alone. The one program that can still
// lose a file here is one that itself replaces names: it could replace the
// placeholder in the instant before the file does, as it could replace the file
// an instant later.
//
// mknod asks for nothing but the name (no open file, so nothing to flush or
// release on a FUSE mount); where a file system takes no mknod, an exclusive
// open does the same.
int Reserve(const std::string& path) {
    if (Calls().mknod(path.c_str(), S_IFREG | 0600, 0) == 0) return 0;
    if (errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP) return -1;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    close(fd);
    return 0;
}

// Takes back the placeholder of a rename that failed. Another copy of this program
// that listed the folder in the instant the placeholder stood there can take it for
// a file and move it away, and then move a file of its own into the name: so only an
// empty file is removed, and such a file never is. (A placeholder moved away that
// way stays where it went, an empty file; nothing is lost.)
void TakeBackPlaceholder(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0) Calls().unlink(path.c_str());
}

int MoveByReservation(const std::string& a, const std::string& b) {
    if (Reserve(b) != 0) return -1;
    if (Calls().rename(a.c_str(), b.c_str()) == 0) return 0;
    const int code = errno;
    TakeBackPlaceholder(b);
    errno = code;
    return -1;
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

// The folder's own lock (flock, which FUSE keeps in the kernel when the driver has
// none): shared while a rename makes and locks its record, exclusive while a pass
// mends the folder, so that the mending never meets a record not yet locked.
class FolderLock {
public:
    FolderLock(const std::string& folder, int operation) {
        m_fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd >= 0) flock(m_fd, operation);
    }
    ~FolderLock() {
        if (m_fd >= 0) close(m_fd);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int m_fd = -1;
};

// A record: the old name, a zero, the new name, a zero, and the step reached:
// 'b' before the file moves to its temporary name; 'c' once it is there and the
// move to the new name begins; 'r' once the new name is reserved (an empty
// placeholder of this rename's own, which only the file may replace).
constexpr char kBeforeMove = 'b';
constexpr char kMovingOn = 'c';
constexpr char kReserved = 'r';

// The second move of a letter-case change: the file from its temporary name to the
// new name, never replacing anything, with the step written down as it goes.
int MoveToNewName(const std::string& temporary, const std::string& to, Method method, int recordFd, off_t stepAt) {
    pwrite(recordFd, &kMovingOn, 1, stepAt);
    if (method == Method::noReplaceFlag) {
        if (Calls().renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
        if (errno != EINVAL) return -1;
    }
    if (Reserve(to) != 0) return -1;
    pwrite(recordFd, &kReserved, 1, stepAt);
    if (Calls().rename(temporary.c_str(), to.c_str()) == 0) return 0;
    const int code = errno;
    TakeBackPlaceholder(to);
    errno = code;
    return -1;
}

// Changes only the letter case of a name, through a temporary name of its own: a
// file system that ignores case finds the file itself under the new name, so the
// rename in one step is refused (no-replace) or does nothing at all (the kernel
// takes two names of one entry as done). Whether the new name is only this file
// is judged by the folder: once the file has left for the temporary name, the
// new name is free or it is not. A record of both names, locked for as long as it
// is needed, lets the next pass put the file back under one of them after a kill.
RenameResult RenameLetterCase(const std::string& from, const std::string& to, Method method) {
    const std::string folder = ParentOf(from);
    const std::string oldName(LastComponent(from));
    const std::string newName(LastComponent(to));
    std::string token;
    std::string record;
    int recordFd = -1;
    {
        FolderLock shared(folder, LOCK_SH);
        for (int attempt = 0; attempt < 8 && recordFd < 0; ++attempt) {
            token = RandomToken();
            record = folder + std::string(kWorkPrefix) + token + std::string(kRecordSuffix);
            recordFd = open(record.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (recordFd < 0 && errno != EEXIST) break;
        }
        if (recordFd < 0) return Failure(errno, from);
        flock(recordFd, LOCK_EX);
    }
    const auto dropRecord = [&] {
        close(recordFd);  // before the unlink: FUSE keeps an open file that is unlinked under yet another name
        unlink(record.c_str());
    };
    std::string content = oldName;
    content.push_back('\0');
    content.append(newName);
    content.push_back('\0');
    content.push_back(kBeforeMove);
    if (write(recordFd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
        const int code = errno != 0 ? errno : ENOSPC;
        dropRecord();
        return Failure(code, from);
    }

    // The temporary name belongs to this record alone, so a plain rename can take it.
    const std::string temporary = folder + std::string(kWorkPrefix) + token + std::string(kTemporarySuffix);
    if (Calls().rename(from.c_str(), temporary.c_str()) != 0) {
        const int code = errno;
        dropRecord();
        return Failure(code, from);
    }
    if (MoveToNewName(temporary, to, method, recordFd, static_cast<off_t>(content.size() - 1)) == 0) {
        dropRecord();
        return {};
    }
    const int code = errno;
    if (MoveWithoutReplacing(temporary, from, method) == 0) {
        dropRecord();
        return Failure(code, from);
    }
    // Both names were taken in the meantime: the file stays under the temporary
    // name, and the record lets the next pass in this folder try again.
    close(recordFd);
    NotePendingFolder(folder);
    return Failure(code, from);
}

// Mends one record that no live pass holds: puts the file from the temporary name
// under its new name, or under its old one, never replacing anything that is not
// the pass's own placeholder; then drops the record. A record whose file cannot
// go anywhere stays for a later pass.
void MendRecord(const std::string& folder, const std::string& recordName) {
    const std::string record = folder + recordName;
    // Open for writing too: where flock is carried by POSIX locks (NFS) a write lock needs it.
    const int fd = open(record.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);  // a live pass holds it, or locks do not work here: leave it
        return;
    }
    struct stat recordInfo {};
    fstat(fd, &recordInfo);
    char buffer[2 * 4096 + 8];
    ssize_t size = 0;
    for (ssize_t got; size < static_cast<ssize_t>(sizeof buffer) &&
                      (got = read(fd, buffer + size, sizeof buffer - static_cast<std::size_t>(size))) > 0;) {
        size += got;
    }
    close(fd);
    const std::string_view content(buffer, static_cast<std::size_t>(std::max<ssize_t>(size, 0)));
    const std::string temporary =
        folder + std::string(recordName.substr(0, kWorkPrefix.size() + kTokenDigits)) + std::string(kTemporarySuffix);
    struct stat info {};
    if (lstat(temporary.c_str(), &info) != 0) {
        // The file never left its name, or reached its new one: nothing to mend.
        unlink(record.c_str());
        return;
    }
    const std::size_t firstEnd = content.find('\0');
    const std::size_t secondEnd = firstEnd == std::string_view::npos ? firstEnd : content.find('\0', firstEnd + 1);
    if (secondEnd == std::string_view::npos || secondEnd + 2 != content.size() || firstEnd == 0 ||
        secondEnd == firstEnd + 1) {
        return;  // not a whole record, though the file left: leave both for a person to judge
    }
    const std::string oldPath = folder + std::string(content.substr(0, firstEnd));
    const std::string newPath = folder + std::string(content.substr(firstEnd + 1, secondEnd - firstEnd - 1));
    const char step = content[secondEnd + 1];
    bool mended = MoveWithoutReplacing(temporary, newPath, Method::noReplaceFlag) == 0;
    if (!mended && errno == EEXIST && (step == kReserved || step == kMovingOn)) {
        // The kill came between the reservation of the new name and the rename over
        // it, so the empty file there is the placeholder: surely after 'r', and after
        // 'c' (the kill came before 'r' could be written) when it is no older than
        // the record's last step, which an empty file of someone else's would be.
        struct stat target {};
        if (lstat(newPath.c_str(), &target) == 0 && S_ISREG(target.st_mode) && target.st_size == 0 &&
            (step == kReserved || target.st_mtim.tv_sec > recordInfo.st_mtim.tv_sec ||
             (target.st_mtim.tv_sec == recordInfo.st_mtim.tv_sec &&
              target.st_mtim.tv_nsec >= recordInfo.st_mtim.tv_nsec))) {
            mended = Calls().rename(temporary.c_str(), newPath.c_str()) == 0;
        }
    }
    if (!mended) mended = MoveWithoutReplacing(temporary, oldPath, Method::noReplaceFlag) == 0;
    if (mended) unlink(record.c_str());
}

void MendFolder(const std::string& folder) {
    FolderLock exclusive(folder, LOCK_EX);
    std::vector<std::string> records;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            if (KindOfName(entry->d_name) == WorkingName::record) records.emplace_back(entry->d_name);
        }
        closedir(dir);
    }
    for (const std::string& name : records) MendRecord(folder, name);
}

}  // namespace

RenameResult FileRenamer::Rename(const std::u16string& fromName, const std::u16string& toName) {
    const std::string from = EncodeName(fromName);
    const std::string to = EncodeName(toName);
    // The system would cut a path at a null character and rename to another name.
    if (from.find('\0') != std::string::npos || to.find('\0') != std::string::npos) return {FileErrorCause::badPath, EINVAL};
    if (g_anyPending.load() && TakePendingFolder(ParentOf(from))) MendFolder(ParentOf(from));

    int result = -1;
    int code = 0;
    if (m_method == Method::noReplaceFlag) {
        result = Calls().renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
        code = errno;
        if (result != 0 && code == EINVAL) {
            // Some file systems (FUSE, NFS) refuse the flag itself. EINVAL may also be
            // the name's fault, so the reservation is kept for the pass only once it
            // has shown that the name was fine.
            result = MoveByReservation(from, to);
            code = errno;
            if (result == 0 || code != EINVAL) m_method = Method::reserveThenReplace;
        }
    } else {
        result = MoveByReservation(from, to);
        code = errno;
    }
    if (result == 0) return {};

    if (code == EEXIST) {
        // Windows renames a file to its own name and changes the letter case of a
        // name in place, and users expect the same here.
        if (from == to) return {};
        if (ParentOf(from) == ParentOf(to) &&
            FoldLetterCase(LastComponent(from)) == FoldLetterCase(LastComponent(to))) {
            return RenameLetterCase(from, to, m_method);
        }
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

}  // namespace quillmark::platform
