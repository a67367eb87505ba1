#include "pass/preview.h"

#include <climits>

namespace quillmark {
namespace {

using platform::FileErrorCause;

// The kernel takes paths of fewer than PATH_MAX bytes (the terminating zero counts).
constexpr std::size_t kPathLimit = PATH_MAX;

bool IsDotName(std::string_view name) { return name == "." || name == ".."; }

// Whether the file system refuses a name of this length, in whatever unit it counts.
// Only a name longer in bytes than the folder's limit is asked about, so that the
// common case costs nothing.
bool NameTooLong(std::string_view folder, std::string_view name, std::size_t maxName) {
    if (name.size() <= maxName) return false;
    std::string path(folder);
    if (path.empty() || path.back() != '/') path.push_back('/');
    path.append(name);
    return platform::NameTooLong(platform::DecodeName(path));
}

// The name with the case of its ASCII letters turned round, to ask a folder
// whether it finds a name under another case; empty when the name has none.
std::string SwapAsciiLetterCase(std::string_view name) {
    std::string other(name);
    bool changed = false;
    for (char& c : other) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
            changed = true;
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
            changed = true;
        }
    }
    return changed ? other : std::string();
}

}  // namespace

// Names come here as they are; a folder that ignores case keeps them folded.
bool RenameForecast::KnownFolder::Has(std::string_view name) {
    std::string folded;
    std::string_view key = name;
    if (foldCase) key = folded = platform::FoldLetterCase(name);
    switch (names.Find(key)) {
        case NameSet::State::exists: return true;
        case NameSet::State::absent: return false;
        case NameSet::State::unknown: break;
    }
    if (complete) return false;
    // The file system finds the name under any case by itself where it ignores case.
    std::string entry = path;
    entry += '/';
    entry += name;
    const bool exists = platform::EntryExists(platform::DecodeName(entry));
    names.Set(key, exists ? NameSet::State::exists : NameSet::State::absent);
    return exists;
}

void RenameForecast::KnownFolder::Add(std::string_view name) {
    names.Set(foldCase ? std::string_view(platform::FoldLetterCase(name)) : name, NameSet::State::exists);
}

void RenameForecast::KnownFolder::Remove(std::string_view name) {
    std::string folded;
    std::string_view key = name;
    if (foldCase) key = folded = platform::FoldLetterCase(name);
    if (complete) {
        names.Erase(key);
    } else {
        names.Set(key, NameSet::State::absent);
    }
}

// Once all names are in: whether the folder ignores letter case. The mount's type
// or the casefold flag may say; otherwise a name of the folder is looked up under
// its other case, which finds it only where case is ignored.
void RenameForecast::LearnLetterCase() {
    m_letterCaseLearned = true;
    platform::LetterCaseRule rule = platform::FolderLetterCase(m_folderPath);
    if (rule == platform::LetterCaseRule::unknown) {
        m_main.names.ForEach([&](std::string_view name, NameSet::State) {
            const std::string other = SwapAsciiLetterCase(name);
            if (other.empty()) return true;
            // Two names that differ only in case, side by side, say it at once.
            const bool exact = m_main.names.Find(other) != NameSet::State::unknown ||
                               !platform::EntryExists(platform::DecodeName(m_folder + other));
            rule = exact ? platform::LetterCaseRule::exact : platform::LetterCaseRule::ignored;
            return false;
        });
    }
    if (rule != platform::LetterCaseRule::ignored) return;
    NameSet folded;
    folded.Reserve(m_main.names.size());
    m_main.names.ForEach([&folded](std::string_view name, NameSet::State state) {
        folded.Set(platform::FoldLetterCase(name), state);
        return true;
    });
    m_main.names = std::move(folded);
    m_main.foldCase = true;
}

void RenameForecast::AddExistingEntry(std::string_view name) { m_main.Add(name); }

FileErrorCause RenameForecast::Foresee(std::string_view from, std::string_view to) {
    // The rename refuses the working names of its letter-case changes before all else.
    if (to != from && platform::IsWorkingName(to.substr(to.find_last_of('/') + 1))) {
        return FileErrorCause::reservedName;
    }
    if (m_folder.size() + from.size() >= kPathLimit || m_folder.size() + to.size() >= kPathLimit) {
        return FileErrorCause::badPath;  // ENAMETOOLONG for the whole path
    }
    if (!m_letterCaseLearned) LearnLetterCase();
    if (to.empty() || to.find('/') != std::string::npos || IsDotName(to)) return ForeseeAcrossFolders(from, to);

    // A plain name in the folder itself, the common case.
    if (NameTooLong(m_folder, to, m_main.maxName)) return FileErrorCause::badPath;
    if (m_main.Has(to)) {
        // Renaming a file to its own exact name succeeds, and so does a change of
        // letter case alone where the folder ignores case: the entry found is the
        // file itself. Any other entry blocks it.
        if (to == from) return FileErrorCause::none;
        if (m_main.foldCase && platform::SameNameButForLetterCase(to, from)) return FileErrorCause::none;
        return FileErrorCause::accessDenied;
    }
    m_main.Remove(from);
    m_main.Add(to);
    return FileErrorCause::none;
}

// A new name that is empty, "." or "..", or holds separators: the kernel splits the
// full path into the folder that must hold the entry and the entry's own name, and
// checks them in its order: the folder on the way, the mount, the kind of the last
// name, its length, whether it exists, and a trailing separator.
FileErrorCause RenameForecast::ForeseeAcrossFolders(std::string_view oldName, std::string_view newName) {
    std::string full = m_folder;
    full.append(newName);
    const std::string_view path = full;
    const std::size_t end = path.find_last_not_of('/');
    const bool trailingSeparator = end == std::string_view::npos || end + 1 < path.size();
    // The folder that must hold the entry, and the entry's own name.
    std::string_view parentPath = "/";  // all separators: the root itself
    std::string_view last;
    if (end != std::string_view::npos) {
        const std::size_t slash = path.rfind('/', end);
        if (slash == std::string_view::npos) {
            parentPath = ".";
            last = path.substr(0, end + 1);
        } else {
            if (slash > 0) parentPath = path.substr(0, slash);
            last = path.substr(slash + 1, end - slash);
        }
    }
    const std::string parent(parentPath);

    const platform::FolderIdentity& target = Identify(parent);
    if (target.cause != FileErrorCause::none) return target.cause;
    if (!m_mainIdentity) m_mainIdentity = platform::IdentifyFolder(m_folderPath);
    if (target.mount != m_mainIdentity->mount || target.device != m_mainIdentity->device) {
        return FileErrorCause::badPath;  // EXDEV: a rename never crosses mounts
    }
    // With the no-replace flag the kernel calls ".", ".." and the root existing names (EEXIST).
    if (last.empty() || IsDotName(last)) return FileErrorCause::accessDenied;

    KnownFolder& folder = FolderAt(target, parent);
    if (NameTooLong(parent, last, folder.maxName)) return FileErrorCause::badPath;
    // The source's own full path never has a separator in its name, so an existing
    // entry here is always another spelling or another entry: refused.
    if (folder.Has(last)) return FileErrorCause::accessDenied;
    if (trailingSeparator) return FileErrorCause::badPath;  // ENOTDIR: a file is no folder
    m_main.Remove(oldName);
    folder.Add(last);
    return FileErrorCause::none;
}

bool RenameForecast::FoldsLetterCase(const platform::FolderIdentity& identity, const std::string& path) const {
    // A folder that ignores case keeps its names folded, as the main folder does.
    const platform::LetterCaseRule rule = platform::FolderLetterCase(platform::DecodeName(path));
    return rule == platform::LetterCaseRule::ignored ||
           (rule == platform::LetterCaseRule::unknown && m_main.foldCase && identity.mount == m_mainIdentity->mount);
}

}  // namespace quillmark
