// The user's own files kept between runs (quillmark-cli's journal of passes): where
// they live, and the few file operations they need. POSIX and Win32 behind one header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillmark::platform {

// What the journal of passes needs to know of a file without reading it: the time
// of its last change (nanoseconds since 1970, UTC), the number by which its file
// system knows it (the inode on POSIX; 0 on Windows), and whether it is a plain
// file with nothing in it. A link is stamped as itself, not as what it leads to.
// A time beyond what 64 bits of nanoseconds hold (before 1678, after 2262) is
// stamped as the earliest or the latest time they hold.
struct FileStamp {
    bool found = false;
    std::int64_t modified = 0;
    std::uint64_t id = 0;
    bool emptyPlainFile = false;
    bool operator==(const FileStamp&) const = default;
};
FileStamp ReadFileStamp(const std::u16string& path);

// The step in which the file system holding the folder keeps its files' times, in
// nanoseconds: a time it stores is a multiple of the step, and may lie up to one
// step after the moment it stands for (FAT keeps two seconds, and some drivers round
// up, or stamp a rename with the time it was made). 1 where the file system keeps
// the system's clock as it is (ext4, tmpfs, btrfs, xfs...); two seconds where the
// file system is not known, or its times come from another machine's clock.
std::int64_t FileTimeStep(std::u16string_view folderPath);

// Whether the numbers that the file system holding the folder gives its files stay
// theirs for good, across unmounting and mounting again. FAT, exFAT and FUSE
// drivers, and SMB shares, may number files anew for each mount; Windows gives the
// search no numbers at all.
bool FileNumbersLast(std::u16string_view folderPath);

// The folder for the program's state: $XDG_STATE_HOME/quillmark, else
// ~/.local/state/quillmark on POSIX; %LOCALAPPDATA%\Quillmark on Windows. Empty when
// the system names no such place. Without a separator at the end.
std::u16string ProgramStateFolder();

// Whether the state folder can be trusted with the user's journals: it must be the
// user's own, reached without following a link at its last name, and no one else may
// change it or the folder that holds it (on POSIX: owned by the user, mode 0700, in a
// folder owned by the user or root that others cannot write to, or that is sticky;
// on Windows: no reparse point). A folder of the user's own that others could read
// is made 0700.
enum class StateFolderCheck { ready, missing, notFolder, link, othersOwnIt, othersCanChangeIt, unusable };

// Checks the state folder; with create, makes it first where it is missing, and the
// folders above it, readable by the user alone, each folder made put on the disk in
// the one that holds it.
StateFolderCheck CheckStateFolder(const std::u16string& path, bool create);

// The folder's identity for good, as text, where its file system keeps its numbers
// (see FileNumbersLast): the file system's own id and the folder's number; empty
// where there is none that lasts.
std::string LastingFolderId(std::u16string_view folderPath);

// The folder's one full path: absolute, with links and "." and ".." resolved, so
// that two spellings of a folder give the same text. Empty when it cannot be read.
std::u16string CanonicalFolderPath(std::u16string_view folder);

// A file written once, from its start to its end, by one program. While it is open
// the writer holds it, so that readers can tell a file still being written from one
// whose writer ended (or was killed) before finishing it.
class HeldFile {
public:
    HeldFile() = default;
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    // Creates the file, which must not exist yet, readable by the user alone.
    bool CreateNew(const std::u16string& path);
    // Holds a file that exists, without writing to it; false when another holds it.
    bool HoldExisting(const std::u16string& path);
    // Writes all of bytes at the end, straight to the system (no buffer of ours).
    bool Append(std::string_view bytes);
    // Puts what was written on the disk (fdatasync; FlushFileBuffers on Windows):
    // once it returns true, a power cut no longer takes it back.
    bool Sync();
    void Close();
    bool open() const { return m_handle != kNoHandle; }

private:
    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t m_handle = kNoHandle;
};

// Whether a HeldFile still holds the file open.
bool HeldByWriter(const std::u16string& path);

// Reads the file's first maxBytes bytes (all of it when shorter); false when it
// cannot be read.
bool ReadFileStart(const std::u16string& path, std::size_t maxBytes, std::string& bytes);

// Reads the file's last maxBytes bytes (all of it when shorter); false when it
// cannot be read.
bool ReadFileEnd(const std::u16string& path, std::size_t maxBytes, std::string& bytes);

// Removes a file; true when it is gone, also when it was gone already.
bool RemoveFile(const std::u16string& path);

// Removes the file at path only while it is still the empty plain file that stamp
// describes; true when it was removed.
bool RemoveEmptyFile(const std::u16string& path, const FileStamp& stamp);

}  // namespace quillmark::platform
