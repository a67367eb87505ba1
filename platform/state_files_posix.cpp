#include "platform/state_files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>

#include "platform/file_system.h"
#include "platform/system_calls_posix.h"

namespace quillmark::platform {
namespace {

std::string Native(std::u16string_view path) { return EncodeName(path); }

// A file's time in nanoseconds since 1970, held to what 64 bits of them can count:
// a file dated 2300 (or 1600) gets the latest (or earliest) time there is.
std::int64_t Nanoseconds(const timespec& time) {
    constexpr std::int64_t kBillion = 1'000'000'000;
    // The last whole second whose nanoseconds, and those of the second begun, still fit.
    constexpr std::int64_t kFarthestSecond = std::numeric_limits<std::int64_t>::max() / kBillion - 1;
    const std::int64_t seconds = time.tv_sec;
    if (seconds > kFarthestSecond) return std::numeric_limits<std::int64_t>::max();
    if (seconds < -kFarthestSecond) return std::numeric_limits<std::int64_t>::min();
    return seconds * kBillion + time.tv_nsec;
}

FileStamp StampOf(const struct stat& info) {
    FileStamp stamp;
    stamp.found = true;
    stamp.modified = Nanoseconds(info.st_mtim);
    stamp.id = info.st_ino;
    stamp.emptyPlainFile = S_ISREG(info.st_mode) && info.st_size == 0;
    return stamp;
}

}  // namespace

FileStamp ReadFileStamp(const std::u16string& path) {
    struct stat info {};
    if (::lstat(Native(path).c_str(), &info) != 0) return {};
    return StampOf(info);
}

bool FileNumbersLast(std::u16string_view folderPath) {
    // The kernel's own magic numbers of those file systems.
    constexpr unsigned long kMsdos = 0x4d44, kExfat = 0x2011BAB0, kFuse = 0x65735546, kCifs = 0xFF534D42,
                            kSmb2 = 0xFE534D42, kSmb = 0x517B;
    struct statfs info {};
    if (::statfs(Native(folderPath).c_str(), &info) != 0) return false;
    const auto type = static_cast<unsigned long>(info.f_type);
    return type != kMsdos && type != kExfat && type != kFuse && type != kCifs && type != kSmb2 && type != kSmb;
}

std::u16string ProgramStateFolder() {
    // A relative value is to be ignored, as the base directory rules say.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/') {
        std::string folder = state;
        while (!folder.empty() && folder.back() == '/') folder.pop_back();
        return DecodeName(folder + "/quillmark");
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return {};
    std::string folder = home;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder == "/") folder.clear();
    return DecodeName(folder + "/.local/state/quillmark");
}

namespace {

// Makes the folder and those above it that are missing, readable by the user alone;
// true when it is a folder afterwards (following links: the user may keep the
// folders above the state folder anywhere).
bool MakeFolders(const std::string& native) {
    struct stat info {};
    if (::stat(native.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    const std::size_t slash = native.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(native.substr(0, slash))) return false;
    if (::mkdir(native.c_str(), 0700) == 0) {
        // A folder's entry in the one above, as a journal's in its folder, must reach
        // the disk before any rename that the journal covers.
        SyncFolder(DecodeName(slash != std::string::npos && slash > 0 ? native.substr(0, slash) : "/"));
    } else if (errno != EEXIST) {
        return false;
    }
    return ::stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

StateFolderCheck CheckStateFolder(const std::u16string& path, bool create) {
    const std::string native = Native(path);
    const std::size_t slash = native.find_last_of('/');
    if (slash == std::string::npos || slash + 1 == native.size()) return StateFolderCheck::unusable;
    const std::string parent = slash == 0 ? "/" : native.substr(0, slash);
    const std::string name = native.substr(slash + 1);
    if (create && !MakeFolders(parent)) return StateFolderCheck::unusable;
    const int parentFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0) return errno == ENOENT ? StateFolderCheck::missing : StateFolderCheck::unusable;
    const uid_t user = ::geteuid();
    struct stat info {};
    // Whoever may rename entries of the folder above could put another folder, or a
    // link, in the state folder's place after it was checked.
    if (::fstat(parentFd, &info) != 0 || (info.st_uid != user && info.st_uid != 0) ||
        ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0)) {
        ::close(parentFd);
        return StateFolderCheck::othersCanChangeIt;
    }
    int fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && create) {
        const bool made = ::mkdirat(parentFd, name.c_str(), 0700) == 0;
        if (made) posix::Calls().fsync(parentFd);
        if (made || errno == EEXIST) {
            fd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
    }
    const int openError = errno;
    ::close(parentFd);
    if (fd < 0) {
        if (openError == ENOENT) return StateFolderCheck::missing;
        if (openError == ELOOP) return StateFolderCheck::link;
        if (openError == ENOTDIR) {
            // O_NOFOLLOW on a link to a folder gives ENOTDIR with O_DIRECTORY on some kernels.
            struct stat entry {};
            const bool link = ::lstat(native.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode);
            return link ? StateFolderCheck::link : StateFolderCheck::notFolder;
        }
        return StateFolderCheck::unusable;
    }
    StateFolderCheck result = StateFolderCheck::ready;
    if (::fstat(fd, &info) != 0) {
        result = StateFolderCheck::unusable;
    } else if (info.st_uid != user) {
        result = StateFolderCheck::othersOwnIt;
    } else if ((info.st_mode & 07077) != 0 && ::fchmod(fd, 0700) != 0) {
        result = StateFolderCheck::othersCanChangeIt;
    }
    ::close(fd);
    return result;
}

std::string LastingFolderId(std::u16string_view folderPath) {
    if (!FileNumbersLast(folderPath)) return {};
    const std::string native = Native(folderPath);
    struct statfs volume {};
    struct stat info {};
    if (::statfs(native.c_str(), &volume) != 0 || ::stat(native.c_str(), &info) != 0) return {};
    // The file system's id (made from its UUID by ext4, xfs and btrfs), not the
    // device's number, which a disk plugged in again may not get back.
    unsigned int fsid[2];
    static_assert(sizeof fsid == sizeof volume.f_fsid);
    std::memcpy(fsid, &volume.f_fsid, sizeof fsid);
    if (fsid[0] == 0 && fsid[1] == 0) return {};
    char text[64];
    std::snprintf(text, sizeof text, "%08x%08x:%llu", fsid[0], fsid[1], static_cast<unsigned long long>(info.st_ino));
    return text;
}

std::u16string CanonicalFolderPath(std::u16string_view folder) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(Native(folder).c_str(), nullptr), &std::free);
    if (!resolved) return {};
    return DecodeName(resolved.get());
}

HeldFile::~HeldFile() { Close(); }

bool HeldFile::CreateNew(const std::u16string& path) {
    Close();
    int fd = ::open(Native(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // A reader that looks at the new file holds it shared for a moment: wait for it.
    if (::flock(fd, LOCK_EX) != 0) {
        ::close(fd);
        ::unlink(Native(path).c_str());
        return false;
    }
    m_handle = fd;
    return true;
}

bool HeldFile::HoldExisting(const std::u16string& path) {
    Close();
    int fd = ::open(Native(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_handle = fd;
    return true;
}

bool HeldFile::Append(std::string_view bytes) {
    if (m_handle == kNoHandle) return false;
    const int fd = static_cast<int>(m_handle);
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool HeldFile::Sync() {
    if (m_handle == kNoHandle) return false;
    int result;
    do {
        result = posix::Calls().fdatasync(static_cast<int>(m_handle));
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

void HeldFile::Close() {
    if (m_handle == kNoHandle) return;
    ::close(static_cast<int>(m_handle));
    m_handle = kNoHandle;
}

bool HeldByWriter(const std::u16string& path) {
    int fd = ::open(Native(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

namespace {

// Opens the file for reading: its descriptor, or -1 where it cannot be opened. size
// gets the file's size, or nothing where the system will not say.
int OpenToRead(const std::u16string& path, std::optional<std::size_t>& size) {
    const int fd = ::open(Native(path).c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    size.reset();
    if (fd >= 0 && ::fstat(fd, &info) == 0) size = static_cast<std::size_t>(std::max<off_t>(info.st_size, 0));
    return fd;
}

}  // namespace

bool ReadFileStart(const std::u16string& path, std::size_t maxBytes, std::string& bytes) {
    bytes.clear();
    std::optional<std::size_t> size;
    const int fd = OpenToRead(path, size);
    if (fd < 0) return false;
    if (size.value_or(0) > 0) bytes.reserve(std::min(maxBytes, *size));
    char buffer[1 << 16];
    bool ok = true;
    while (bytes.size() < maxBytes) {
        ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, maxBytes - bytes.size()));
        if (got < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (got == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return ok;
}

bool ReadFileEnd(const std::u16string& path, std::size_t maxBytes, std::string& bytes) {
    bytes.clear();
    std::optional<std::size_t> size;
    const int fd = OpenToRead(path, size);
    if (fd < 0) return false;
    bool ok = size.has_value();
    if (size.value_or(0) > 0) {
        const std::size_t want = std::min(*size, maxBytes);
        bytes.resize(want);
        std::size_t got = 0;
        while (got < want) {
            ssize_t piece = ::pread(fd, bytes.data() + got, want - got, static_cast<off_t>(*size - want + got));
            if (piece < 0 && errno == EINTR) continue;
            if (piece <= 0) break;
            got += static_cast<std::size_t>(piece);
        }
        bytes.resize(got);
        ok = got == want;
    }
    ::close(fd);
    return ok;
}

bool RemoveFile(const std::u16string& path) { return ::unlink(Native(path).c_str()) == 0 || errno == ENOENT; }

bool RemoveEmptyFile(const std::u16string& path, const FileStamp& stamp) {
    const std::string native = Native(path);
    struct stat info {};
    if (!stamp.emptyPlainFile || ::lstat(native.c_str(), &info) != 0 || !(StampOf(info) == stamp)) return false;
    return ::unlink(native.c_str()) == 0;
}

}  // namespace quillmark::platform
