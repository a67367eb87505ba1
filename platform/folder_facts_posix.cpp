// What the POSIX file systems tell of a folder and its entries: whether an entry is
// there and what it is, the longest name, the folder's identity, how its names
// compare and how finely it keeps file times, and the sync that puts its entries
// on the disk.
#include "platform/file_system.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "platform/state_files.h"
#include "platform/system_calls_posix.h"
#include "platform/system_errors_posix.h"

namespace quillmark::platform {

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
    struct statx info {};
    if (statx(AT_FDCWD, EncodeName(path).c_str(), 0, STATX_TYPE | STATX_INO | STATX_MNT_ID, &info) != 0) {
        // A missing folder on the way is a bad path: the file itself is there.
        return {.cause = errno == ENOENT ? FileErrorCause::badPath : posix::CauseOfSystemError(errno, {})};
    }
    if (!S_ISDIR(info.stx_mode)) return {.cause = FileErrorCause::badPath};  // what ENOTDIR is sorted into
    FolderIdentity identity;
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
    bool synced = posix::Calls().fsync(fd) == 0;
    // Some file systems take no sync of a folder (EINVAL); the sync of the whole file
    // system is then the only way to its entries.
    if (!synced && (errno == EINVAL || errno == ENOTSUP || errno == ENOSYS || errno == EBADF)) {
        synced = posix::Calls().syncfs(fd) == 0;
    }
    ::close(fd);
    return synced;
}

}  // namespace quillmark::platform
