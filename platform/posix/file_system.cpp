// POSIX directory search and no-replace rename.
#include "platform/file_system.h"
#include "platform/posix/system_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
    if (slash == std::string_view::npos) return ".";
    return std::string(path.substr(0, slash + 1));
}

bool DifferAtMostInLetterCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x == y) continue;
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool FolderHoldsExactName(const std::string& folder, std::string_view name) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return false;
    bool found = false;
    while (const dirent* entry = readdir(dir)) {
        if (name == entry->d_name) {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

// Called when the target seemed to exist. Windows renames a file to its own name
// and changes the letter case of a name in place, and users expect the same here:
// when the target is the very file being renamed, under its exact name or under a
// name that differs only in letter case on a case-insensitive file system, the
// rename is done (or is nothing to do) instead of refused.
bool TargetIsSourceItself(const std::string& from, const std::string& to, bool& renameInPlace) {
    renameInPlace = false;
    struct stat source {}, target {};
    if (lstat(from.c_str(), &source) != 0 || lstat(to.c_str(), &target) != 0) return false;
    if (source.st_dev != target.st_dev || source.st_ino != target.st_ino) return false;
    if (from == to) return true;
    if (ParentOf(from) != ParentOf(to)) return false;
    std::string_view fromName = LastComponent(from), toName = LastComponent(to);
    if (!DifferAtMostInLetterCase(fromName, toName)) return false;
    // A second hard link that really carries the new name is another entry, not
    // this one seen through a case-insensitive lookup.
    if (source.st_nlink > 1 && FolderHoldsExactName(ParentOf(to), toName)) return false;
    renameInPlace = true;
    return true;
}

RenameResult Failure(int code, const std::string& from) { return {CauseOf(code, from), code}; }

}  // namespace

bool SearchDirectory(std::u16string_view folderPath, const EntryVisitor& visit) {
    std::string path = EncodeName(folderPath);
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return false;
    int fd = dirfd(dir);
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir);
        if (entry == nullptr) break;  // the end, or a read error: keep what was found
        if (IsDots(entry->d_name)) continue;
        visit(DecodeName(entry->d_name), EntryIsDirectory(fd, entry));
    }
    closedir(dir);
    return true;
}

FileRenamer::FileRenamer() = default;
FileRenamer::~FileRenamer() = default;

namespace posix {
namespace {

int RealRenameat2(int oldFolder, const char* oldPath, int newFolder, const char* newPath, unsigned flags) {
    return ::renameat2(oldFolder, oldPath, newFolder, newPath, flags);
}

const SystemCalls kRealCalls{RealRenameat2, ::link, ::unlink, ::rename, ::geteuid};
const SystemCalls* g_calls = &kRealCalls;

}  // namespace

const SystemCalls& Calls() { return *g_calls; }
const SystemCalls& RealSystemCalls() { return kRealCalls; }
void SetSystemCallsForTesting(const SystemCalls* calls) { g_calls = calls != nullptr ? calls : &kRealCalls; }

}  // namespace posix

namespace {

using posix::Calls;

// Whether an EPERM from link() speaks for the file system rather than for this
// file: the kernel's protection of hard links refuses links to files of other
// users, which says nothing about the next file of the pass.
bool LinkRefusalIsTheFileSystems(const std::string& from) {
    const uid_t user = Calls().geteuid();
    struct stat info {};
    return user == 0 || (lstat(from.c_str(), &info) == 0 && info.st_uid == user);
}

// Moves a to b unless b exists, with the flag where the file system takes it.
int MoveWithoutReplacing(const std::string& a, const std::string& b) {
    if (Calls().renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL) return -1;
    struct stat info {};
    if (lstat(b.c_str(), &info) == 0) {
        errno = EEXIST;
        return -1;
    }
    return Calls().rename(a.c_str(), b.c_str());
}

// Renames through a fresh name in the same folder. A case-insensitive file system
// finds the old entry under the new name, and the kernel treats a rename between
// two names of one entry as done without changing anything.
RenameResult RenameThroughTemporaryName(const std::string& from, const std::string& to) {
    static unsigned counter = 0;
    const std::string temporary =
        ParentOf(to) + ".quillmark-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    if (MoveWithoutReplacing(from, temporary) != 0) return Failure(errno, from);
    if (MoveWithoutReplacing(temporary, to) != 0) {
        const int code = errno;
        MoveWithoutReplacing(temporary, from);  // the file keeps its old name
        return Failure(code, from);
    }
    return {};
}

}  // namespace

RenameResult FileRenamer::Rename(const std::u16string& fromName, const std::u16string& toName) {
    const std::string from = EncodeName(fromName);
    const std::string to = EncodeName(toName);
    // The system would cut a path at a null character and rename to another name.
    if (from.find('\0') != std::string::npos || to.find('\0') != std::string::npos) return {FileErrorCause::badPath, EINVAL};
    int result = -1;
    int code = 0;

    if (m_method == Method::noReplaceFlag) {
        result = Calls().renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
        code = errno;
        if (result != 0 && code == EINVAL) {
            // Some file systems (FUSE, NFS) refuse the flag itself. EINVAL may also be
            // the name's fault, so the fallback is remembered only once it has shown
            // that the name was fine.
            FileRenamer probe;
            probe.m_method = Method::linkThenUnlink;
            RenameResult fallback = probe.Rename(fromName, toName);
            if (fallback.ok() || fallback.systemCode == EEXIST) m_method = probe.m_method;
            if (fallback.systemCode != EINVAL) return fallback;
            return Failure(EINVAL, from);
        }
    } else if (m_method == Method::linkThenUnlink) {
        result = Calls().link(from.c_str(), to.c_str());
        code = errno;
        if (result == 0) {
            if (Calls().unlink(from.c_str()) != 0) {
                code = errno;
                Calls().unlink(to.c_str());  // take the new name back so the file keeps one name
                return Failure(code, from);
            }
            return {};
        }
        if (code == EOPNOTSUPP || code == ENOSYS || (code == EPERM && LinkRefusalIsTheFileSystems(from))) {
            // No hard links on this file system either (exfat, vfat).
            m_method = Method::checkThenRename;
            return Rename(fromName, toName);
        }
        if (code == EPERM) {
            // Only this file may not be linked; the next ones still can.
            FileRenamer once;
            once.m_method = Method::checkThenRename;
            return once.Rename(fromName, toName);
        }
    } else {
        // A small race remains: another program may create the target between the
        // check and the rename, and rename(2) would then replace it. File systems
        // that refuse both the no-replace flag and hard links leave no better way.
        struct stat info {};
        if (lstat(to.c_str(), &info) == 0) {
            result = -1;
            code = EEXIST;
        } else {
            result = Calls().rename(from.c_str(), to.c_str());
            code = errno;
        }
    }

    if (result == 0) return {};
    if (code == EEXIST) {
        bool renameInPlace = false;
        if (TargetIsSourceItself(from, to, renameInPlace)) {
            if (!renameInPlace) return {};
            return RenameThroughTemporaryName(from, to);
        }
    }
    return Failure(code, from);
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
