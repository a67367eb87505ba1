/*
 * Makes paths absolute and finds the folders that hold them, working on the text alone except
 * where the system must be asked. FullPathFrom turns UTF-16 into bytes, splits and rejoins them,
 * and decodes the result. ProgramFolder passes a link's target to HoldingFolder, which cuts off
 * the last name. The functions that give a path return an empty string on failure.
 */
#include "platform/user_paths.h"

#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/file_system.h"

namespace quillmark::platform {
namespace {

std::string CurrentFolder() {
    // Given null, getcwd allocates the buffer with malloc, so free has to release it.
    std::unique_ptr<char, decltype(&std::free)> current(getcwd(nullptr, 0), &std::free);
    return current ? std::string(current.get()) : std::string();
}

}  // namespace

std::u16string FullPathFrom(std::u16string_view path) {
    if (path.empty()) return {};
    std::string bytes = EncodeName(path);
    if (bytes.front() != '/') {
        const std::string current = CurrentFolder();
        if (current.empty()) return {};
        bytes = current + "/" + bytes;
    }
    // The parts are views into bytes, which must stay unchanged until the last join.
    std::vector<std::string_view> parts;
    bool climbs = false;
    std::string_view rest = bytes;
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('/'), rest.size());
        const std::string_view part = rest.substr(0, end);
        // The last part has no slash after it: for "b", end + 1 is 2 but only 1 is left, and
        // removing more than that is undefined.
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (part.empty() || part == ".") continue;
        climbs = climbs || part == "..";
        parts.push_back(part);
    }
    auto join = [](const std::vector<std::string_view>& names) {
        std::string path;
        for (std::string_view name : names) (path += '/') += name;
        return path.empty() ? std::string("/") : path;
    };
    if (climbs) {
        // "a/link/.." is where the kernel goes from the link's target, not "a":
        // the kernel says where the path leads. A path that leads nowhere is
        // taken by its names alone, to be named in a message.
        std::unique_ptr<char, decltype(&std::free)> resolved(realpath(join(parts).c_str(), nullptr), &std::free);
        if (resolved) return DecodeName(resolved.get());
        std::vector<std::string_view> kept;
        // Each ".." drops the name kept before it, or nothing at the root: "/a/../../b" gives
        // "/b".
        for (std::string_view part : parts) {
            if (part != "..") {
                kept.push_back(part);
            } else if (!kept.empty()) {
                kept.pop_back();
            }
        }
        parts = std::move(kept);
    }
    const std::string full = join(parts);
    return DecodeName(full);
}

std::u16string HoldingFolder(std::u16string_view fullPath) {
    while (fullPath.size() > 1 && fullPath.back() == u'/') fullPath.remove_suffix(1);
    // "/a/b" gives "/a", while "/a" and "/" both give "/".
    const std::size_t last = fullPath.rfind(u'/');
    if (last == std::u16string_view::npos) return {};
    if (last == 0) return u"/";
    return std::u16string(fullPath.substr(0, last));
}

std::u16string ProgramFolder() {
    std::vector<char> path(PATH_MAX + 1);
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    // readlink cuts a long target short without an error, so a filled buffer counts as failure.
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size() - 1) return {};
    return HoldingFolder(DecodeName(std::string_view(path.data(), static_cast<std::size_t>(length))));
}

bool CanListFolder(std::u16string_view path) {
    DIR* folder = opendir(EncodeName(path).c_str());
    if (folder == nullptr) return false;
    closedir(folder);
    return true;
}

}  // namespace quillmark::platform
