// Win32 directory search and no-replace rename. Names stay UTF-16 from end to
// end: wchar_t and char16_t are both 16-bit code units here, so a name is copied
// unit by unit and never passes through a code page.
#include "platform/file_system.h"

#include <windows.h>

#include "platform/win32/system_errors.h"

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

namespace win32 {

FileErrorCause CauseOfSystemError(std::uint32_t code) {
    switch (code) {
        case ERROR_SUCCESS:
            return FileErrorCause::none;

        // The causes of the codes that a rename meets in ordinary use.
        case ERROR_FILE_NOT_FOUND:
            return FileErrorCause::fileNotFound;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_NOT_SAME_DEVICE:
        case ERROR_INVALID_NAME:
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_DIRECTORY:
            return FileErrorCause::badPath;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return FileErrorCause::accessDenied;
        case ERROR_SHARING_VIOLATION:
            return FileErrorCause::sharingViolation;
        case ERROR_LOCK_VIOLATION:
            return FileErrorCause::lockViolation;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return FileErrorCause::diskFull;

        // The rarer codes, each by what its cause stands for.
        case ERROR_TOO_MANY_OPEN_FILES:
        case ERROR_SHARING_BUFFER_EXCEEDED:
            return FileErrorCause::tooManyOpenFiles;
        case ERROR_INVALID_HANDLE:
        case ERROR_INVALID_TARGET_HANDLE:
            return FileErrorCause::invalidFile;
        case ERROR_CURRENT_DIRECTORY:
            return FileErrorCause::removeCurrentDir;
        case ERROR_CANNOT_MAKE:
            return FileErrorCause::directoryFull;
        case ERROR_SEEK:
        case ERROR_NEGATIVE_SEEK:
        case ERROR_SEEK_ON_DEVICE:
            return FileErrorCause::badSeek;
        case ERROR_HANDLE_EOF:
            return FileErrorCause::endOfFile;
        case ERROR_BAD_UNIT:
        case ERROR_NOT_READY:
        case ERROR_BAD_COMMAND:
        case ERROR_CRC:
        case ERROR_BAD_LENGTH:
        case ERROR_NOT_DOS_DISK:
        case ERROR_SECTOR_NOT_FOUND:
        case ERROR_WRITE_FAULT:
        case ERROR_READ_FAULT:
        case ERROR_GEN_FAILURE:
        case ERROR_WRONG_DISK:
        case ERROR_ADAP_HDW_ERR:
        case ERROR_IO_DEVICE:
        case ERROR_DISK_OPERATION_FAILED:
        case ERROR_DISK_RECALIBRATE_FAILED:
        case ERROR_DISK_RESET_FAILED:
        case ERROR_DISK_CORRUPT:
            return FileErrorCause::hardIO;

        // ERROR_INVALID_PARAMETER among them.
        default:
            return FileErrorCause::genericException;
    }
}

}  // namespace win32

bool SearchDirectory(std::u16string_view folderPath, const EntryVisitor& visit) {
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
        visit(FromWide(entry.cFileName), (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    } while (FindNextFileW(search, &entry));  // the end, or a read error: keep what was found
    FindClose(search);
    return true;
}

FileRenamer::FileRenamer() = default;
FileRenamer::~FileRenamer() = default;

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

}  // namespace quillmark::platform
