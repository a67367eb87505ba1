// A temporary folder with chosen files for tests, removed with everything in it.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/file_system.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace quillmark::testing {

#if defined(_WIN32)
// Wine's ntdll exports its version; Windows' does not. Tests use it where Wine
// is known to behave differently from Windows.
inline bool RunningUnderWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
#endif

// The native path of a name as the engine spells it.
inline std::filesystem::path NativePath(std::u16string_view name) {
#if defined(_WIN32)
    return std::filesystem::path(std::wstring(name.begin(), name.end()));
#else
    return std::filesystem::path(platform::EncodeName(name));
#endif
}

inline std::u16string EngineName(const std::filesystem::path& path) {
#if defined(_WIN32)
    std::wstring wide = path.native();
    return std::u16string(wide.begin(), wide.end());
#else
    return platform::DecodeName(path.native());
#endif
}

class TempFolder {
public:
    TempFolder() {
        std::random_device seed;
        auto base = std::filesystem::temp_directory_path();
        for (;;) {
            m_path = base / ("quillmark-test-" + std::to_string(seed()));
            if (std::filesystem::create_directory(m_path)) break;
        }
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    // The folder path the window would hold for this folder.
    std::u16string FolderPath() const { return platform::FolderPathFrom(EngineName(m_path)); }
    std::u16string FullPath(std::u16string_view name) const { return FolderPath() + std::u16string(name); }

    void AddFile(std::u16string_view name, const std::string& content = "x") const {
        std::ofstream(m_path / NativePath(name), std::ios::binary) << content;
    }
    void AddFolder(std::u16string_view name) const { std::filesystem::create_directory(m_path / NativePath(name)); }
    bool Has(std::u16string_view name) const {
        std::error_code ignored;
        return std::filesystem::exists(std::filesystem::symlink_status(m_path / NativePath(name), ignored));
    }
    std::string Read(std::u16string_view name) const {
        std::ifstream in(m_path / NativePath(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Every entry of the folder (not of subfolders), sorted.
    std::vector<std::u16string> Entries() const {
        std::vector<std::u16string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_path)) {
            names.push_back(EngineName(entry.path().filename()));
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path m_path;
};

}  // namespace quillmark::testing
