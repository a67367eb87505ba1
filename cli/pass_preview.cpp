#include "cli/pass_preview.h"

#include <climits>

namespace quillmark::cli {
namespace {

using platform::FileErrorCause;

// The kernel takes paths of fewer than PATH_MAX bytes (the terminating zero counts).
constexpr std::size_t kPathLimit = PATH_MAX;

bool IsDotName(std::string_view name) { return name == "." || name == ".."; }

}  // namespace

bool PassPreview::KnownFolder::Has(const std::string& name) {
    auto found = names.find(name);
    if (found != names.end()) return found->second;
    if (complete) return false;
    bool exists = platform::EntryExists(platform::DecodeName(path + "/" + name));
    names.emplace(name, exists);
    return exists;
}

void PassPreview::KnownFolder::Add(std::string name) { names.insert_or_assign(std::move(name), true); }

void PassPreview::KnownFolder::Remove(std::string_view name) {
    std::string key(name);
    if (complete) {
        names.erase(key);
    } else {
        names.insert_or_assign(std::move(key), false);
    }
}

PassPreview::PassPreview(std::u16string_view folderPath, std::size_t expectedEntries)
    : m_folderPath(folderPath), m_folder(platform::EncodeName(folderPath)) {
    m_main.names.reserve(expectedEntries + expectedEntries / 8);
    m_main.path = m_folder;
    m_main.maxName = platform::MaxNameBytes(folderPath);
    m_main.complete = true;
}

void PassPreview::AddExistingEntry(std::string_view name) { m_main.Add(std::string(name)); }

FileErrorCause PassPreview::Foresee(std::string_view from, std::string_view newName) {
    std::string to(newName);
    if (m_folder.size() + from.size() >= kPathLimit || m_folder.size() + to.size() >= kPathLimit) {
        return FileErrorCause::badPath;  // ENAMETOOLONG for the whole path
    }
    if (to.empty() || to.find('/') != std::string::npos || IsDotName(to)) return ForeseeAcrossFolders(from, to);

    // A plain name in the folder itself, the common case.
    if (to.size() > m_main.maxName) return FileErrorCause::badPath;
    if (m_main.Has(to)) {
        // Renaming a file to its own exact name succeeds; any other entry blocks it.
        return to == from ? FileErrorCause::none : FileErrorCause::accessDenied;
    }
    m_main.Remove(from);
    m_main.Add(std::move(to));
    return FileErrorCause::none;
}

// A new name that is empty, "." or "..", or holds separators: the kernel splits the
// full path into the folder that must hold the entry and the entry's own name, and
// checks them in its order: the folder on the way, the mount, the kind of the last
// name, its length, whether it exists, and a trailing separator.
FileErrorCause PassPreview::ForeseeAcrossFolders(std::string_view oldName, std::string_view newName) {
    std::string full = m_folder;
    full.append(newName);
    const std::string_view path = full;
    const std::size_t end = path.find_last_not_of('/');
    const bool trailingSeparator = end == std::string_view::npos || end + 1 < path.size();
    // The folder that must hold the entry, and the entry's own name.
    std::string_view parentPath = "/";  // all separators: the root itself
    std::string_view lastName;
    if (end != std::string_view::npos) {
        const std::size_t slash = path.rfind('/', end);
        if (slash == std::string_view::npos) {
            parentPath = ".";
            lastName = path.substr(0, end + 1);
        } else {
            if (slash > 0) parentPath = path.substr(0, slash);
            lastName = path.substr(slash + 1, end - slash);
        }
    }
    const std::string parent(parentPath);
    std::string last(lastName);

    const platform::FolderIdentity& target = Identify(parent);
    if (target.cause != FileErrorCause::none) return target.cause;
    if (!m_mainIdentity) m_mainIdentity = platform::IdentifyFolder(m_folderPath);
    if (target.mount != m_mainIdentity->mount || target.device != m_mainIdentity->device) {
        return FileErrorCause::badPath;  // EXDEV: a rename never crosses mounts
    }
    // With the no-replace flag the kernel calls ".", ".." and the root existing names (EEXIST).
    if (last.empty() || IsDotName(last)) return FileErrorCause::accessDenied;

    KnownFolder& folder = FolderAt(target, parent);
    if (last.size() > folder.maxName) return FileErrorCause::badPath;
    // The source's own full path never has a separator in its name, so an existing
    // entry here is always another spelling or another entry: refused.
    if (folder.Has(last)) return FileErrorCause::accessDenied;
    if (trailingSeparator) return FileErrorCause::badPath;  // ENOTDIR: a file is no folder
    m_main.Remove(oldName);
    folder.Add(std::move(last));
    return FileErrorCause::none;
}

const platform::FolderIdentity& PassPreview::Identify(const std::string& path) {
    auto found = m_identities.find(path);
    if (found != m_identities.end()) return found->second;
    return m_identities.emplace(path, platform::IdentifyFolder(platform::DecodeName(path))).first->second;
}

PassPreview::KnownFolder& PassPreview::FolderAt(const platform::FolderIdentity& identity, const std::string& path) {
    if (!m_mainIdentity) m_mainIdentity = platform::IdentifyFolder(m_folderPath);
    if (identity == *m_mainIdentity) return m_main;
    auto [place, added] = m_others.try_emplace(FolderKey{identity.mount, identity.device, identity.node});
    if (added) {
        place->second.path = path;
        place->second.maxName = platform::MaxNameBytes(platform::DecodeName(path));
    }
    return place->second;
}

}  // namespace quillmark::cli
