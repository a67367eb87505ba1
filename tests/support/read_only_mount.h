// A folder bind-mounted read-only, for the tests of what a pass does on such a disk.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "tests/support/temp_folder.h"

namespace quillmark::testing {

// A folder bind-mounted read-only at a place of its own, as an SD card with its lock
// on is mounted; unmounted when it goes. Needs root (and a system that lets it mount).
class ReadOnlyMount {
public:
    explicit ReadOnlyMount(const std::filesystem::path& folder) : m_at(m_place.path() / "card") {
        std::filesystem::create_directory(m_at);
        if (geteuid() != 0) {
            m_why = "binding a folder read-only needs root";
        } else if (mount(folder.c_str(), m_at.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            m_why = std::string("the system refuses a bind mount: ") + std::strerror(errno);
        } else if (mount(nullptr, m_at.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            m_why = std::string("the system refuses a read-only mount: ") + std::strerror(errno);
            umount(m_at.c_str());
        }
    }
    ~ReadOnlyMount() {
        if (m_why.empty()) umount(m_at.c_str());
    }
    ReadOnlyMount(const ReadOnlyMount&) = delete;
    ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;
    // Why the mount could not be made; empty when it was.
    const std::string& why() const { return m_why; }
    const std::filesystem::path& path() const { return m_at; }

private:
    TempFolder m_place;
    std::filesystem::path m_at;
    std::string m_why;
};

}  // namespace quillmark::testing
