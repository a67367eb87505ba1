// The file-system layer under the engine: native names, directory search and a
// rename that never replaces. POSIX and Win32 implementations live behind it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/file_error.h"

namespace quillmark::platform {

// Appended to a chosen folder to make a folder path; a file's full path is the
// folder path followed directly by its name.
#if defined(_WIN32)
inline constexpr std::u16string_view kFolderSeparator = u"\\";
#else
inline constexpr std::u16string_view kFolderSeparator = u"/";
#endif

// Whether a path ending in a separator is a drive's root, "C:\" or "C:/": only
// Windows has drives. Elsewhere "c:/" is the folder "c:" with a separator after it.
#if defined(_WIN32)
inline bool IsDriveRoot(std::u16string_view path) { return path.size() == 3 && path[1] == u':'; }
#else
inline bool IsDriveRoot(std::u16string_view) { return false; }
#endif

// The folder path of a chosen folder: its path followed by one separator, appended
// whatever the path ends with (so a root "/" gives "//").
inline std::u16string FolderPathFrom(std::u16string_view chosenFolder) {
    std::u16string path(chosenFolder);
    path.append(kFolderSeparator);
    return path;
}

// Names as bytes. Linux names are bytes: valid UTF-8 decodes to UTF-16; every byte
// outside valid UTF-8 becomes the lone unit U+DC80 + byte, which EncodeName turns
// back into that byte. Windows names are UTF-16: EncodeName writes them as UTF-8,
// a unit that is half of no pair as the three bytes UTF-8 gives its value. Either
// way every name on disk survives the round trip exactly.
std::u16string DecodeName(std::string_view bytes);
std::string EncodeName(std::u16string_view name);

// Whether the bytes are one name of a folder, as read from outside (a journal, a
// record): not empty, not "." or "..", and without the separator or a zero byte
// (on Windows neither separator, nor ':', which names a stream). Such a name joined
// to a folder path can lead nowhere else than into that folder.
bool IsSingleName(std::string_view bytes);

// Whether a name that begins with "." is a hidden file's: on POSIX. On Windows an
// attribute hides a file, whatever its name.
#if defined(_WIN32)
inline constexpr bool kLeadingDotHides = false;
#else
inline constexpr bool kLeadingDotHides = true;
#endif

// Windows' own file system lists a folder in the order of its names: their UTF-16
// units, each in upper case, compared as numbers. Elsewhere a folder lists in an
// order of its own (ext4: that of its names' hashes), so a listing for a pass is put
// in Windows' order by the program, and Sequence numbers the files alike on both.
#if defined(_WIN32)
inline constexpr bool kListingInNameOrder = false;  // the system's order is that one
#else
inline constexpr bool kListingInNameOrder = true;
#endif

// Orders two names as that listing does: negative, 0 or positive. Each unit goes to
// upper case by Unicode's simple mapping within the Basic Multilingual Plane (the
// system's own table on Windows); a byte that is not UTF-8 is the unit DecodeName
// makes of it (U+DC80 to U+DCFF), so such names sort among the units of that value,
// after U+D7FF and before U+E000. Names alike but for letter case, which a folder of
// Windows never holds side by side, follow their bytes, so that the order is total.
int CompareInListingOrder(std::string_view a, std::string_view b);
int CompareInListingOrder(std::u16string_view a, std::u16string_view b);

// The name as a file system that ignores letter case compares names, its letters
// folded into one case: two names are one entry there exactly when they fold alike.
// On Linux by Unicode's simple case folding, with the bytes outside UTF-8 left as they
// are; on Windows every UTF-16 unit goes to upper case by the system's own table, as
// NTFS compares names, and a name's bytes fold as the units that they decode to.
std::string FoldLetterCase(std::string_view name);
#if defined(_WIN32)
std::u16string FoldLetterCase(std::u16string_view name);
#endif

// Whether two names differ in letter case alone, as a file system that ignores
// letter case compares them: such a system finds the file under either name.
inline bool SameNameButForLetterCase(std::string_view a, std::string_view b) {
    return a != b && FoldLetterCase(a) == FoldLetterCase(b);
}

// Receives one directory entry: its name (its bytes as EncodeName spells them: on
// POSIX the very bytes of the directory, so that a listing costs no conversion),
// whether it is a directory or any other
// entry that is no file of a pass (isDirectory; a link counts as what it leads to),
// and the number by which its file system knows it (the inode on POSIX, as the
// directory gives it at no extra cost; 0 on Windows, where the search gives none).
// Only plain files and links to them are renamed: a FIFO, a socket or a device is
// left alone, like a folder, and its name, like a folder's, is one that a rename
// can meet.
using EntryVisitor = std::function<void(std::string_view name, bool isDirectory, std::uint64_t fileId)>;

// What a search does with the working names that a letter-case rename of this
// program leaves in a folder while it runs, or for good when a kill cuts it short
// (POSIX; a rename on Windows has no working names).
enum class Leftovers {
    keep,     // left as they are; those provably ours are not reported
    mend,     // a listing for a pass (or an undo): each rename that a kill cut short is
              // finished first, and its file reported under the name it then has
    foresee,  // a listing for a preview: nothing is changed; each such file is reported
              // under the name that the mending of a pass would give it
};

// Reports every entry of the folder except "." and "..", in the order the system
// gives them; false when the folder could not be opened at all. A read error ends
// the search quietly, keeping what was reported. Files that the mending of
// leftovers puts back (or would) are reported after the others; a working name that
// is not provably ours is reported as the ordinary entry it is, also after the others.
bool SearchDirectory(std::u16string_view folderPath, const EntryVisitor& visit,
                     Leftovers leftovers = Leftovers::keep);

#if !defined(_WIN32)

// Whether a name (one name, native bytes) has the form of a working name of the
// letter-case rename: ".quillmark-", 16 lower-case hex digits, then ".tmp" or ".rec".
// A rename never gives a file such a name (FileErrorCause::reservedName).
bool IsWorkingName(std::string_view name);
#endif

// The outcome of one rename: cause none on success; otherwise the cause and the
// system's own error code (errno or GetLastError).
struct RenameResult {
    FileErrorCause cause = FileErrorCause::none;
    int systemCode = 0;
    bool ok() const { return cause == FileErrorCause::none; }
};

// Whether a failed rename's cause is the folder or its device rather than the file,
// so that every other file of the folder would fail alike: a file system mounted
// read-only (an SD card with its lock on), a device or share that is gone, no right
// to write in the folder.
bool FailureEndsPass(const RenameResult& result);

// Renames files for one pass. The rename never replaces an existing file or
// folder. An instance remembers what the file system of the pass accepted, so
// that a method once refused is not tried again for every file.
class FileRenamer {
public:
    FileRenamer();
    virtual ~FileRenamer();
    FileRenamer(const FileRenamer&) = delete;
    FileRenamer& operator=(const FileRenamer&) = delete;

    virtual RenameResult Rename(const std::u16string& from, const std::u16string& to);

    // How the POSIX implementation renames without replacing; exposed for tests.
    // reserveThenReplace: the file system refuses the no-replace flag, so the new
    // name is first created empty and exclusively, then replaced by the file.
    enum class Method { noReplaceFlag, reserveThenReplace };
    Method method() const { return m_method; }
    void ForceMethodForTesting(Method method) { m_method = method; }

private:
    Method m_method = Method::noReplaceFlag;
};

// Whether a path names an existing directory (following links).
bool IsDirectory(std::u16string_view path);

// Longest name that the file system holding folderPath accepts, counted in the
// native units (UTF-8 bytes on Linux, UTF-16 code units on Windows); 255 when the
// system will not say.
std::size_t MaxNameBytes(std::u16string_view folderPath);

// What a rename meets where a path leads to a folder: the mount and the folder
// itself, so that two spellings of one folder are known to be one. cause is none
// when the path leads to a folder; otherwise it is the cause with which a rename
// into that path fails. The preview of a pass foresees renames with it.
struct FolderIdentity {
    FileErrorCause cause = FileErrorCause::none;
    std::uint64_t mount = 0;
    std::uint64_t device = 0;
    std::uint64_t node = 0;
    bool operator==(const FolderIdentity&) const = default;
};
FolderIdentity IdentifyFolder(std::u16string_view path);

// Whether an entry exists at exactly this path; a link counts as itself, dangling or not.
bool EntryExists(std::u16string_view path);

// Puts the folder's entries on the disk as they stand (the renames made in it, a file
// made in it), so that a power cut can no longer take them back: a sync of the
// folder (fsync; FlushFileBuffers on Windows), or of its whole file system where a
// folder cannot be synced alone. False when the system says that it failed.
bool SyncFolder(std::u16string_view folderPath);

#if !defined(_WIN32)
// Whether the file system says that the last name of the path is too long, asked by
// looking it up: it counts in its own unit (FUSE drivers of exFAT and NTFS count
// UTF-16 units, most Linux file systems bytes).
bool NameTooLong(std::u16string_view path);

// How the file system compares the names of a folder, where the mount's type or the
// folder's casefold flag tells; unknown elsewhere (most FUSE mounts).
enum class LetterCaseRule { exact, ignored, unknown };
LetterCaseRule FolderLetterCase(std::u16string_view folderPath);
#endif

#if defined(_WIN32)
// Where a rename to this full path would put the file, as Windows reads the path:
// separators of both kinds, "." and "..", and trailing dots and spaces resolved.
// cause is not none when the system refuses the path whatever the folders hold: a
// reserved device name (CON, NUL, COM1...), a character that names cannot hold, a
// name over 255 units, a path over MAX_PATH. A path that ends in a separator names
// the entry before it, with trailingSeparator set.
struct RenameTarget {
    FileErrorCause cause = FileErrorCause::none;
    std::u16string folderPath;  // the folder that would hold the entry, ending in a separator
    std::u16string name;        // the entry's name there; empty for a drive root
    bool trailingSeparator = false;
};
RenameTarget ReadRenameTarget(std::u16string_view fullPath);
#endif

}  // namespace quillmark::platform

namespace quillmark::platform {

// A path in the form the system's own interfaces take and give: UTF-16 on
// Windows, bytes elsewhere.
#if defined(_WIN32)
using NativeString = std::wstring;
inline std::u16string NameFromNative(const NativeString& path) { return std::u16string(path.begin(), path.end()); }
#else
using NativeString = std::string;
inline std::u16string NameFromNative(const NativeString& path) { return DecodeName(path); }
#endif

}  // namespace quillmark::platform
