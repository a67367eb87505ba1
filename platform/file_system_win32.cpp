// Win32 directory search and no-replace rename. Names stay UTF-16 from end to
// end: wchar_t and char16_t are both 16-bit code units here, so a name is copied
// unit by unit and never passes through a code page.
#include "platform/file_system.h"

#include <windows.h>

#include "platform/system_errors_win32.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide strings are UTF-16");

namespace quillmark::platform {
namespace {

// The longest search pattern the directory search accepts, in UTF-16 units
// (MAX_PATH less the terminating null).
constexpr std::size_t kMaxPatternLength = MAX_PATH - 1;

// A native path for an engine name, null-terminated. Fails for a name that holds
// a null unit: Windows would end the path there and act on a shorter one.
bool ToWide(std::u16string_view name, std::wstring& wide) {
    if (name.find(u'\0') != std::u16string_view::npos) return false;
    wide.assign(name.begin(), name.end());
    return true;
}

std::u16string FromWide(const wchar_t* wide) {
    const auto* units = reinterpret_cast<const char16_t*>(wide);
    return std::u16string(units);
}

bool IsDots(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

RenameResult Failure(DWORD code) { return {win32::CauseOfSystemError(code), static_cast<int>(code)}; }

}  // namespace

// A rename on Windows leaves no working names, so there are no leftovers to deal with.
bool SearchDirectory(std::u16string_view folderPath, const EntryVisitor& visit, Leftovers) {
    std::wstring pattern;
    if (!ToWide(folderPath, pattern)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    pattern += L"*.*";
    if (pattern.size() > kMaxPatternLength) {
        SetLastError(ERROR_BAD_ARGUMENTS);
        return false;
    }

    WIN32_FIND_DATAW entry{};
    // The basic level leaves out the short 8.3 name, which nothing here reads.
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        // A drive root with nothing on it matches nothing, yet was searched.
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    }
    do {
        if (IsDots(entry.cFileName)) continue;
        visit(EncodeName(FromWide(entry.cFileName)), (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, 0);
    } while (FindNextFileW(search, &entry));  // the end, or a read error: keep what was found
    FindClose(search);
    return true;
}

FileRenamer::FileRenamer() = default;
FileRenamer::~FileRenamer() = default;

bool FailureEndsPass(const RenameResult& result) {
    if (result.ok()) return false;
    switch (static_cast<DWORD>(result.systemCode)) {
        case ERROR_WRITE_PROTECT:         // a write-protected disk or card
        case ERROR_NOT_READY:             // no medium, or a drive that is gone
        case ERROR_DEV_NOT_EXIST:         // a device or share that is gone
        case ERROR_DEVICE_NOT_CONNECTED:
        case ERROR_NETNAME_DELETED:
        case ERROR_BAD_NETPATH:
        case ERROR_UNEXP_NET_ERR:
            return true;
        default:
            // Access denied may be one file's (its security, a read-only attribute
            // of a folder): each file says it for itself.
            return false;
    }
}

// MoveFileW without MOVEFILE_REPLACE_EXISTING never replaces a file or folder of
// the new name; the system itself refuses. The method is a POSIX matter and has
// no meaning here.
RenameResult FileRenamer::Rename(const std::u16string& fromName, const std::u16string& toName) {
    std::wstring from, to;
    if (!ToWide(fromName, from) || !ToWide(toName, to)) return Failure(ERROR_INVALID_NAME);
    if (MoveFileW(from.c_str(), to.c_str())) return {};
    return Failure(GetLastError());
}

bool IsDirectory(std::u16string_view path) {
    std::wstring wide;
    if (!ToWide(path, wide)) return false;
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A link carries attributes of its own; opening it reaches what it points to
    // (and fails for a dangling one).
    HANDLE target = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (target == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool isDirectory =
        GetFileInformationByHandle(target, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    CloseHandle(target);
    return isDirectory;
}

FolderIdentity IdentifyFolder(std::u16string_view path) {
    std::wstring wide;
    if (!ToWide(path, wide)) return {.cause = FileErrorCause::badPath};
    // Backup semantics let a folder be opened at all; no rights beyond its attributes
    // are asked for, so a folder that the user may not list is still identified.
    HANDLE folder = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // A missing folder on the way is a bad path: the file itself is there.
        return {.cause = code == ERROR_FILE_NOT_FOUND ? FileErrorCause::badPath : win32::CauseOfSystemError(code)};
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(folder, &info) != 0;
    CloseHandle(folder);
    if (!known || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return {.cause = FileErrorCause::badPath};  // what ERROR_PATH_NOT_FOUND is sorted into
    }
    // MoveFileW never crosses volumes; the volume's serial number stands for it.
    return {.device = info.dwVolumeSerialNumber, .node = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

bool EntryExists(std::u16string_view path) {
    std::wstring wide;
    return ToWide(path, wide) && GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
}

namespace {

// The units that no name may hold, besides the separators and the control characters.
constexpr std::u16string_view kRefusedInNames = u"<>:\"|?*";

// The longest name that NTFS and exFAT store, in UTF-16 units.
constexpr std::size_t kMaxNameUnits = 255;

bool IsSeparator(char16_t unit) { return unit == u'\\' || unit == u'/'; }

// The target of a path that the system refuses whatever the folders hold.
RenameTarget RefusedPath() {
    RenameTarget target;
    target.cause = FileErrorCause::badPath;
    return target;
}

}  // namespace

RenameTarget ReadRenameTarget(std::u16string_view fullPath) {
    std::wstring wide;
    if (!ToWide(fullPath, wide)) return RefusedPath();
    // The system's own reading of the path: it turns "/" into a backslash, runs of
    // separators into one, resolves "." and "..", drops trailing dots and spaces, and turns a
    // reserved device name in the last part into \\.\NAME.
    std::wstring full(wide.size() + MAX_PATH, L'\0');
    DWORD length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length >= full.size()) {
        full.resize(length);
        length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    if (length == 0 || length >= full.size()) return RefusedPath();
    full.resize(length);
    // Programs that do not opt in to long paths get MAX_PATH units, the null included.
    if (full.rfind(L"\\\\.\\", 0) == 0 || full.size() >= MAX_PATH) return RefusedPath();
    RenameTarget target;
    std::u16string path(full.begin(), full.end());
    while (!path.empty() && IsSeparator(path.back())) {
        path.pop_back();
        target.trailingSeparator = true;
    }
    const std::size_t slash = path.find_last_of(u"\\/");
    if (slash == std::u16string::npos || (path.size() == 2 && path[1] == u':')) {
        target.folderPath = path + u"\\";  // a drive root: no name of its own
        return target;
    }
    target.folderPath = path.substr(0, slash + 1);
    target.name = path.substr(slash + 1);
    if (target.name.size() > kMaxNameUnits) target.cause = FileErrorCause::badPath;
    for (char16_t unit : target.name) {
        if (unit < 0x20 || kRefusedInNames.find(unit) != std::u16string_view::npos) target.cause = FileErrorCause::badPath;
    }
    return target;
}

std::size_t MaxNameBytes(std::u16string_view folderPath) {
    std::wstring wide;
    if (ToWide(folderPath, wide)) {
        wchar_t volume[MAX_PATH + 1] = {};
        DWORD maxComponent = 0;
        if (GetVolumePathNameW(wide.c_str(), volume, MAX_PATH + 1) &&
            GetVolumeInformationW(volume, nullptr, 0, nullptr, &maxComponent, nullptr, nullptr, 0) &&
            maxComponent > 0) {
            return maxComponent;
        }
    }
    return 255;
}

bool SyncFolder(std::u16string_view folderPath) {
    std::wstring wide;
    if (!ToWide(folderPath, wide)) return false;
    // A folder path ends in a separator, which only a drive's root keeps.
    while (wide.size() > 3 && (wide.back() == L'\\' || wide.back() == L'/')) wide.pop_back();
    // A folder opens only with backup semantics; its flush needs the right to write
    // to it, which adding a file is for a folder. Flushing the whole volume instead
    // would need an administrator's rights.
    HANDLE folder = CreateFileW(wide.c_str(), FILE_WRITE_DATA | FILE_APPEND_DATA,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return false;
    const bool flushed = FlushFileBuffers(folder) != 0;
    CloseHandle(folder);
    return flushed;
}

}  // namespace quillmark::platform
