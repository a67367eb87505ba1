// The preview of a pass: the same pass over a listing, nothing changed on disk,
// each rename foreseen by a model of the folder's names as the earlier renames of
// the pass will have left them.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "pass/name_set.h"
#include "pass/pass.h"
#include "platform/file_system.h"

namespace quillmark {

// The model follows the rename of a POSIX kernel with the no-replace flag: a name
// that exists (file, folder or link) is never replaced, the same exact name is a
// rename to itself, and a new name with separators reaches into the folders that
// exist when the pass starts. Renames only move files, never folders, so the
// folders stay as they were and only the names in them change. The file system
// judges the length of a name in its own unit, and a folder that ignores letter
// case is modelled as such where it can be recognised (the mount's type, the
// casefold flag, or a name of the folder found under another case). Beyond the
// model: rights, busy files, full disks, I/O errors, file systems that refuse some
// bytes, letter case where the folder gives no name to tell it by, and a link that
// a rename moves to where its relative target becomes a folder. On Windows
// (rename_forecast_win32.cpp) the model follows MoveFileW with Windows' naming rules,
// and names are kept folded, since the file system finds them in any letter case.
class RenameForecast {
public:
    // expectedEntries: about how many entries the folder holds, to size the model once.
    RenameForecast(std::u16string_view folderPath, std::size_t expectedEntries);

    // An entry that the folder holds when the pass starts (folders included). Names
    // here are native bytes, as the rename hands them to the system.
    void AddExistingEntry(std::string_view name);

    // The cause with which renaming oldName to newName will fail at this point of the
    // pass (none for a success), taking the rename's effect on the names.
    platform::FileErrorCause Foresee(std::string_view oldName, std::string_view newName);

private:
    // The names of one folder as the pass leaves them: exists or not.
    struct KnownFolder {
        std::string path;  // a path that leads to the folder, to look up names not yet known
        std::size_t maxName = 255;
        bool complete = false;  // every entry is in names, so an unknown name does not exist
        bool foldCase = false;  // names are kept folded (FoldLetterCase): the folder ignores case
        NameSet names;
        bool Has(std::string_view name);
        void Add(std::string_view name);
        void Remove(std::string_view name);
    };
    using FolderKey = std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>;

    platform::FileErrorCause ForeseeAcrossFolders(std::string_view oldName, std::string_view newName);
    void LearnLetterCase();
    // Whether a folder met on the way ignores letter case, so that its names are kept folded.
    bool FoldsLetterCase(const platform::FolderIdentity& identity, const std::string& path) const;
    const platform::FolderIdentity& Identify(const std::string& path);
    KnownFolder& FolderAt(const platform::FolderIdentity& identity, const std::string& path);

    std::u16string m_folderPath;
    std::string m_folder;  // the folder path in native bytes, ending in a separator
    KnownFolder m_main;
    std::optional<platform::FolderIdentity> m_mainIdentity;
    std::unordered_map<std::string, platform::FolderIdentity> m_identities;
    std::map<FolderKey, KnownFolder> m_others;
    bool m_letterCaseLearned = false;
};

// Foresees the pass of a mode over the listing's files, handing each outcome to the
// sink as the real pass would. It stops on request as the real pass does, or when
// cancel (if given) is set.
PassCounts PreviewPass(const std::u16string& folderPath, const FolderListing& listing, const RenameParams& params,
                       PassSink& sink, const std::atomic<bool>* cancel = nullptr);

}  // namespace quillmark
