#include "platform/user_paths.h"

#include <windows.h>

#include "platform/file_system.h"

namespace quillmark::platform {
namespace {

std::wstring Wide(std::u16string_view path) { return std::wstring(path.begin(), path.end()); }
std::u16string FromWide(std::wstring_view path) { return std::u16string(path.begin(), path.end()); }
bool IsSeparator(wchar_t unit) { return unit == L'\\' || unit == L'/'; }

// A drive's root ("C:\") keeps its separator: "C:" alone is the current folder of drive C.
bool IsRoot(std::wstring_view path) {
    return path.size() == 3 && path[1] == L':' && IsSeparator(path[2]);
}

}  // namespace

std::u16string FullPathFrom(std::u16string_view path) {
    if (path.empty()) return {};
    const std::wstring given = Wide(path);
    // Windows itself reads "." and ".." by the name, and drops trailing dots and
    // spaces, all of which GetFullPathNameW does as the system does.
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) return {};
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length);
    }
    while (full.size() > 1 && IsSeparator(full.back()) && !IsRoot(full)) {
        full.pop_back();
    }
    return FromWide(full);
}

std::u16string HoldingFolder(std::u16string_view fullPath) {
    std::wstring path = Wide(fullPath);
    while (path.size() > 1 && IsSeparator(path.back()) && !IsRoot(path)) path.pop_back();
    if (IsRoot(path)) return {};
    const std::size_t last = path.find_last_of(L"\\/");
    if (last == std::wstring::npos) return {};
    std::wstring folder = path.substr(0, last);
    // "C:\a.txt" is held by "C:\", not by "C:" (the current folder of drive C).
    if (folder.size() == 2 && folder[1] == L':') folder += L'\\';
    if (folder.empty()) return {};
    return FromWide(folder);
}

std::u16string ProgramFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);  // cut short: a longer room
    }
    return HoldingFolder(FromWide(path));
}

bool CanListFolder(std::u16string_view path) {
    // A search inside a file fails with errors that differ between systems.
    if (!IsDirectory(path)) return false;
    std::wstring pattern = Wide(path);
    if (!pattern.empty() && !IsSeparator(pattern.back())) pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW entry{};
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        // A drive root with nothing on it matches nothing, yet was searched.
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    }
    FindClose(search);
    return true;
}

}  // namespace quillmark::platform
