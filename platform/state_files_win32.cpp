#include "platform/state_files.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "platform/file_system.h"

namespace quillmark::platform {
namespace {

// The byte a writer locks to say that it still writes the file: far beyond any
// content, so that the lock (which Windows enforces) never keeps a reader from
// the bytes themselves.
constexpr DWORD kHeldByteLow = 0xFFFFFFFEu;
constexpr DWORD kHeldByteHigh = 0x7FFFFFFFu;

std::wstring Wide(std::u16string_view path) { return std::wstring(path.begin(), path.end()); }

std::u16string FromWide(std::wstring_view wide) { return std::u16string(wide.begin(), wide.end()); }

OVERLAPPED HeldByte() {
    OVERLAPPED at{};
    at.Offset = kHeldByteLow;
    at.OffsetHigh = kHeldByteHigh;
    return at;
}

}  // namespace

FileStamp ReadFileStamp(const std::u16string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) return {};
    FileStamp stamp;
    stamp.found = true;
    // FILETIME counts 100-nanosecond ticks from 1601.
    constexpr std::int64_t kTicksFrom1601To1970 = 116'444'736'000'000'000;
    const auto ticks = static_cast<std::int64_t>((std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
                                                 data.ftLastWriteTime.dwLowDateTime);
    // Clamped so that a time far from ours (a zero FILETIME) cannot overflow.
    constexpr std::int64_t kReach = std::numeric_limits<std::int64_t>::max() / 100;
    stamp.modified = std::clamp(std::max<std::int64_t>(ticks, 0) - kTicksFrom1601To1970, -kReach, kReach) * 100;
    stamp.emptyPlainFile = (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
                           data.nFileSizeHigh == 0 && data.nFileSizeLow == 0;
    return stamp;
}

std::int64_t FileTimeStep(std::u16string_view folderPath) {
    constexpr std::int64_t kTwoSeconds = 2'000'000'000;
    wchar_t volume[MAX_PATH + 1] = {};
    wchar_t system[MAX_PATH + 1] = {};
    if (!GetVolumePathNameW(Wide(folderPath).c_str(), volume, MAX_PATH + 1) ||
        !GetVolumeInformationW(volume, nullptr, 0, nullptr, nullptr, nullptr, system, MAX_PATH + 1)) {
        return kTwoSeconds;
    }
    const std::wstring_view name = system;
    if (name == L"NTFS" || name == L"ReFS") return 100;
    if (name == L"exFAT") return 10'000'000;
    return kTwoSeconds;  // FAT, FAT32, and what a share or a driver does not say
}

bool FileNumbersLast(std::u16string_view) { return false; }

std::u16string ProgramStateFolder() {
    PWSTR folder = nullptr;
    std::u16string result;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder))) result = FromWide(folder);
    CoTaskMemFree(folder);
    if (result.empty()) return result;
    while (result.size() > 3 && (result.back() == u'\\' || result.back() == u'/')) result.pop_back();
    if (result.back() != u'\\') result.push_back(u'\\');
    return result + u"Quillmark";
}

namespace {

bool MakeFolders(const std::u16string& path) {
    const std::wstring wide = Wide(path);
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const std::size_t separator = path.find_last_of(u"\\/");
    if (separator != std::u16string::npos && separator > 2 && !MakeFolders(path.substr(0, separator))) return false;
    // The folder takes the rights of the one it is made in: the user's own profile.
    if (CreateDirectoryW(wide.c_str(), nullptr)) {
        // Its entry reaches the disk before any rename that a journal in it covers.
        if (separator != std::u16string::npos) SyncFolder(path.substr(0, separator + 1));
    } else if (GetLastError() != ERROR_ALREADY_EXISTS) {
        return false;
    }
    attributes = GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

// The folder is in the user's own profile (its local application data), whose rights
// are the user's; what is checked here is that no reparse point (a junction or a
// link, which another program could plant) leads the journals elsewhere.
StateFolderCheck CheckStateFolder(const std::u16string& path, bool create) {
    const std::size_t separator = path.find_last_of(u"\\/");
    if (separator == std::u16string::npos || separator + 1 == path.size()) return StateFolderCheck::unusable;
    if (create && !MakeFolders(path.substr(0, separator))) return StateFolderCheck::unusable;
    const std::wstring wide = Wide(path);
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES && create) {
        if (CreateDirectoryW(wide.c_str(), nullptr)) {
            SyncFolder(path.substr(0, separator + 1));
        } else if (GetLastError() != ERROR_ALREADY_EXISTS) {
            return StateFolderCheck::unusable;
        }
        attributes = GetFileAttributesW(wide.c_str());
    }
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? StateFolderCheck::missing
                                                                               : StateFolderCheck::unusable;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return StateFolderCheck::link;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return StateFolderCheck::notFolder;
    return StateFolderCheck::ready;
}

std::string LastingFolderId(std::u16string_view) { return {}; }

std::u16string CanonicalFolderPath(std::u16string_view folder) {
    HANDLE handle = CreateFileW(Wide(folder).c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {};
    std::vector<wchar_t> buffer(MAX_PATH + 1);
    DWORD length = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                             FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length >= buffer.size()) {
        buffer.resize(length + 1);
        length = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                           FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    }
    CloseHandle(handle);
    if (length == 0 || length >= buffer.size()) return {};
    std::wstring_view path(buffer.data(), length);
    // The system gives the long form (\\?\C:\... or \\?\UNC\server\...); people and
    // the rest of the program use the usual one.
    if (path.starts_with(L"\\\\?\\UNC\\")) return u"\\\\" + FromWide(path.substr(8));
    if (path.starts_with(L"\\\\?\\")) return FromWide(path.substr(4));
    return FromWide(path);
}

HeldFile::~HeldFile() { Close(); }

bool HeldFile::CreateNew(const std::u16string& path) {
    Close();
    // Others may read the file while it is written, and remove it; only its writer
    // writes, at the end. The lock needs read or write rights on the handle.
    HANDLE handle = CreateFileW(Wide(path).c_str(), GENERIC_READ | FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    // A reader that looks at the new file holds its byte shared for a moment: wait for it.
    OVERLAPPED at = HeldByte();
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) {
        CloseHandle(handle);
        DeleteFileW(Wide(path).c_str());
        return false;
    }
    m_handle = reinterpret_cast<std::intptr_t>(handle);
    return true;
}

bool HeldFile::HoldExisting(const std::u16string& path) {
    Close();
    HANDLE handle = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    OVERLAPPED at = HeldByte();
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        CloseHandle(handle);
        return false;
    }
    m_handle = reinterpret_cast<std::intptr_t>(handle);
    return true;
}

bool HeldFile::Append(std::string_view bytes) {
    if (m_handle == kNoHandle) return false;
    HANDLE handle = reinterpret_cast<HANDLE>(m_handle);
    while (!bytes.empty()) {
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), piece, &written, nullptr) || written == 0) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

bool HeldFile::Sync() {
    if (m_handle == kNoHandle) return false;
    // The handle may append, which is the right a flush needs.
    return FlushFileBuffers(reinterpret_cast<HANDLE>(m_handle)) != 0;
}

void HeldFile::Close() {
    if (m_handle == kNoHandle) return;
    // Closing the handle releases its lock.
    CloseHandle(reinterpret_cast<HANDLE>(m_handle));
    m_handle = kNoHandle;
}

bool HeldByWriter(const std::u16string& path) {
    HANDLE handle = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    OVERLAPPED at = HeldByte();
    bool held = false;
    if (LockFileEx(handle, LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        UnlockFileEx(handle, 0, 1, 0, &at);
    } else {
        held = GetLastError() == ERROR_LOCK_VIOLATION;
    }
    CloseHandle(handle);
    return held;
}

namespace {

// Opens the file for reading with the given flags: its handle, or INVALID_HANDLE_VALUE
// where it cannot be opened. size gets the file's size, or nothing where the system
// will not say.
HANDLE OpenToRead(const std::u16string& path, DWORD flags, std::optional<std::uint64_t>& size) {
    HANDLE handle = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, flags, nullptr);
    LARGE_INTEGER bytes{};
    size.reset();
    if (handle != INVALID_HANDLE_VALUE && GetFileSizeEx(handle, &bytes)) size = static_cast<std::uint64_t>(std::max<LONGLONG>(bytes.QuadPart, 0));
    return handle;
}

}  // namespace

bool ReadFileStart(const std::u16string& path, std::size_t maxBytes, std::string& bytes) {
    bytes.clear();
    std::optional<std::uint64_t> size;
    HANDLE handle = OpenToRead(path, FILE_FLAG_SEQUENTIAL_SCAN, size);
    if (handle == INVALID_HANDLE_VALUE) return false;
    if (size.value_or(0) > 0) bytes.reserve(std::min<std::size_t>(maxBytes, static_cast<std::size_t>(*size)));
    auto buffer = std::make_unique<char[]>(1 << 16);
    bool ok = true;
    while (bytes.size() < maxBytes) {
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(1 << 16, maxBytes - bytes.size()));
        if (!ReadFile(handle, buffer.get(), want, &got, nullptr)) {
            ok = false;
            break;
        }
        if (got == 0) break;
        bytes.append(buffer.get(), got);
    }
    CloseHandle(handle);
    return ok;
}

bool ReadFileEnd(const std::u16string& path, std::size_t maxBytes, std::string& bytes) {
    bytes.clear();
    std::optional<std::uint64_t> size;
    HANDLE handle = OpenToRead(path, FILE_ATTRIBUTE_NORMAL, size);
    if (handle == INVALID_HANDLE_VALUE) return false;
    bool ok = size.has_value();
    if (size.value_or(0) > 0) {
        const std::uint64_t total = *size;
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(total, maxBytes));
        LARGE_INTEGER at{};
        at.QuadPart = static_cast<LONGLONG>(total - want);
        bytes.resize(want);
        DWORD got = 0;
        ok = SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) &&
             ReadFile(handle, bytes.data(), static_cast<DWORD>(want), &got, nullptr) && got == want;
        bytes.resize(ok ? want : 0);
    }
    CloseHandle(handle);
    return ok;
}

bool RemoveFile(const std::u16string& path) {
    if (DeleteFileW(Wide(path).c_str())) return true;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool RemoveEmptyFile(const std::u16string& path, const FileStamp& stamp) {
    if (!stamp.emptyPlainFile || !(ReadFileStamp(path) == stamp)) return false;
    return DeleteFileW(Wide(path).c_str()) != 0;
}

}  // namespace quillmark::platform
