// The preview on Windows follows MoveFileW without MOVEFILE_REPLACE_EXISTING: the
// system reads both paths by its own rules (separators of both kinds, "." and "..",
// trailing dots and spaces, device names, refused characters, the name and path
// limits: platform::ReadRenameTarget), and the file system finds an entry under any
// letter case, so names are kept here folded (platform::FoldLetterCase). A rename
// within one entry's own name, in whatever case, is done in place.
#include "pass/preview.h"

namespace quillmark {
namespace {

using platform::FileErrorCause;

// The key of a name in a KnownFolder: the name folded, as bytes.
std::string Key(std::u16string_view name) { return platform::EncodeName(platform::FoldLetterCase(name)); }

}  // namespace

// Names here are keys, and a folder's path ends in a separator. A key that is not
// known is looked up on disk as it stands: the file system folds it the same way.
bool RenameForecast::KnownFolder::Has(std::string_view name) {
    switch (names.Find(name)) {
        case NameSet::State::exists: return true;
        case NameSet::State::absent: return false;
        case NameSet::State::unknown: break;
    }
    if (complete) return false;
    const bool exists = platform::EntryExists(platform::DecodeName(path + std::string(name)));
    names.Set(name, exists ? NameSet::State::exists : NameSet::State::absent);
    return exists;
}

void RenameForecast::KnownFolder::Add(std::string_view name) { names.Set(name, NameSet::State::exists); }

void RenameForecast::KnownFolder::Remove(std::string_view name) {
    if (complete) {
        names.Erase(name);
    } else {
        names.Set(name, NameSet::State::absent);
    }
}

void RenameForecast::AddExistingEntry(std::string_view name) { m_main.Add(Key(platform::DecodeName(name))); }

FileErrorCause RenameForecast::Foresee(std::string_view oldBytes, std::string_view newBytes) {
    const std::u16string oldName = platform::DecodeName(oldBytes);
    // The file's own path is read by the same rules: past the path limit the
    // system cannot reach the file at all.
    const platform::RenameTarget source = platform::ReadRenameTarget(m_folderPath + oldName);
    if (source.cause != FileErrorCause::none) return source.cause;
    const platform::RenameTarget target = platform::ReadRenameTarget(m_folderPath + platform::DecodeName(newBytes));
    if (target.cause != FileErrorCause::none) return target.cause;

    const std::string folderBytes = platform::EncodeName(target.folderPath);
    const platform::FolderIdentity& place = Identify(folderBytes);
    if (place.cause != FileErrorCause::none) return place.cause;
    if (!m_mainIdentity) m_mainIdentity = platform::IdentifyFolder(m_folderPath);
    if (place.device != m_mainIdentity->device) return FileErrorCause::badPath;  // ERROR_NOT_SAME_DEVICE
    // A drive root named with nothing after it: it is there, and no file can be it.
    if (target.name.empty()) return FileErrorCause::accessDenied;
    // A name with a separator after it must be a folder; one that is there blocks the
    // rename as any entry does. Folders never change during a pass, so the disk tells.
    if (target.trailingSeparator) {
        return platform::IsDirectory(target.folderPath + target.name) ? FileErrorCause::accessDenied
                                                                       : FileErrorCause::badPath;
    }

    KnownFolder& folder = FolderAt(place, folderBytes);
    std::string key = Key(target.name);
    const std::string oldKey = Key(oldName);
    // The file's own name, in any letter case: renamed in place.
    if (&folder == &m_main && key == oldKey) return FileErrorCause::none;
    if (folder.Has(key)) return FileErrorCause::accessDenied;
    m_main.Remove(oldKey);
    folder.Add(key);
    return FileErrorCause::none;
}

bool RenameForecast::FoldsLetterCase(const platform::FolderIdentity&, const std::string&) const {
    return false;  // every name is kept as its key (Key), folded already
}

}  // namespace quillmark
