/*
 * Does the file work of the state folder through direct system calls: paths turn into native bytes
 * on the way in and back into UTF-16 on the way out, and a failure comes back as false or an empty
 * value. A writer keeps an exclusive flock for as long as its descriptor is open, and the system
 * drops it when the writer closes the file or dies. Others learn of a writer by asking for the
 * lock without waiting. The two read functions open the file on their own and take no lock, so
 * they can also read a file still being written.
 */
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
#include <cstdlib>
#include <memory>

#include "platform/file_system.h"

namespace quillmark::platform {
namespace {

std::string Native(std::u16string_view path) { return EncodeName(path); }


}  // namespace

FileStamp ReadFileStamp(const std::u16string& path) {
    struct stat info {};
    // A missing file and any other failure of lstat give the same default stamp, with found false.
    if (::lstat(Native(path).c_str(), &info) != 0) return {};
    FileStamp stamp;
    stamp.found = true;
    stamp.modified = std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec;
    stamp.id = info.st_ino;
    return stamp;
}

bool SameNameButForLetterCase(std::string_view a, std::string_view b) {
    return a != b && FoldLetterCase(a) == FoldLetterCase(b);
}

std::string NameKeyIgnoringCase(std::string_view name) { return FoldLetterCase(name); }

bool FileNumbersLast(std::u16string_view folderPath) {
    // The kernel's own magic numbers of those file systems.
    constexpr unsigned long kMsdos = 0x4d44, kExfat = 0x2011BAB0, kFuse = 0x65735546, kCifs = 0xFF534D42,
                            kSmb2 = 0xFE534D42, kSmb = 0x517B;
    struct statfs info {};
    if (::statfs(Native(folderPath).c_str(), &info) != 0) return false;
    // Unsigned, because 0xFF534D42 in a signed 32-bit field would read as negative and match none
    // of the constants.
    const auto type = static_cast<unsigned long>(info.f_type);
    return type != kMsdos && type != kExfat && type != kFuse && type != kCifs && type != kSmb2 && type != kSmb;
}

std::u16string ProgramStateFolder() {
    // A relative value is to be ignored, as the base directory rules say.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/') {
        // A value of "/" is stripped to nothing, and the joined path is still "/quillmark".
        std::string folder = state;
        while (!folder.empty() && folder.back() == '/') folder.pop_back();
        return DecodeName(folder + "/quillmark");
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return {};
    std::string folder = home;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // The loop above leaves a lone "/", which would otherwise give "//.local".
    if (folder == "/") folder.clear();
    return DecodeName(folder + "/.local/state/quillmark");
}

// Works from the top down by calling itself on the parent: with only /a present, /a/b/c first
// makes /a/b, then c in it.
bool MakeFolders(const std::u16string& path) {
    const std::string native = Native(path);
    struct stat info {};
    if (::stat(native.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    const std::size_t slash = native.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(DecodeName(native.substr(0, slash)))) return false;
    // EEXIST means that someone made the name since the first look; the second stat settles
    // whether it is a folder.
    if (::mkdir(native.c_str(), 0700) == 0 || errno == EEXIST) {
        return ::stat(native.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    return false;
}

std::u16string CanonicalFolderPath(std::u16string_view folder) {
    // Given a null buffer, realpath allocates the result with malloc, hence free as the deleter.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(Native(folder).c_str(), nullptr), &std::free);
    if (!resolved) return {};
    return DecodeName(resolved.get());
}

HeldFile::~HeldFile() { Close(); }

bool HeldFile::CreateNew(const std::u16string& path) {
    Close();
    // O_CLOEXEC also guards the lock: a started program that inherited the descriptor would keep
    // the file held after Close.
    int fd = ::open(Native(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // A reader that looks at the new file holds it shared for a moment: wait for it.
    if (::flock(fd, LOCK_EX) != 0) {
        ::close(fd);
        ::unlink(Native(path).c_str());
        return false;
    }
    // Stored only once the lock is taken, so an open HeldFile is also a locked one.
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
        // A write may take less than asked: of 10 bytes with 4 written, the last 6 go round again.
        // After a failure, the part already written stays in the file.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void HeldFile::Close() {
    if (m_handle == kNoHandle) return;
    ::close(static_cast<int>(m_handle));
    m_handle = kNoHandle;
}

bool HeldByWriter(const std::u16string& path) {
    int fd = ::open(Native(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // A shared lock lets several readers ask at once without taking each other for a writer.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

bool ReadFileStart(const std::u16string& path, std::size_t maxBytes, std::string& bytes) {
    bytes.clear();
    int fd = ::open(Native(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size > 0) {
        bytes.reserve(std::min<std::size_t>(maxBytes, static_cast<std::size_t>(info.st_size)));
    }
    char buffer[1 << 16];
    bool ok = true;
    while (bytes.size() < maxBytes) {
        // The limit holds to the byte: for 100000, at most 65536 are read first, then at most
        // 34464.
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
    int fd = ::open(Native(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0;
    if (ok && info.st_size > 0) {
        const auto size = static_cast<std::size_t>(info.st_size);
        const std::size_t want = std::min(size, maxBytes);
        bytes.resize(want);
        std::size_t got = 0;
        while (got < want) {
            // For a size of 1000 and a limit of 300, reading starts at 700, and at 800 once 100
            // bytes are in.
            ssize_t piece = ::pread(fd, bytes.data() + got, want - got, static_cast<off_t>(size - want + got));
            if (piece < 0 && errno == EINTR) continue;
            // Zero here means that the file shrank after fstat; the bytes read are kept, but the
            // result is false.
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

}  // namespace quillmark::platform
