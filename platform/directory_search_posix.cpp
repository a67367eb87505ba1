// POSIX directory search: the entries of a folder as the system gives them, with the
// working names of the letter-case rename set aside and sorted out after the others.
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "platform/letter_case_rename_posix.h"

namespace quillmark::platform {
namespace {

using posix::KindOfName;
using posix::SetAside;
using posix::WorkingName;

bool IsDots(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Whether an entry is no file that a pass renames: a directory, or an entry of
// another kind (a FIFO, a socket, a device), which Windows has none of and whose
// name a program of its own may be using. d_type first; a stat only when the type
// is unknown or a link. A link counts as what it leads to; a dangling link, which
// leads nowhere, as a file.
bool EntryIsNoFile(int folderFd, const dirent* entry) {
    if (entry->d_type == DT_REG) return false;
    if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK) return true;
    struct stat info {};
    if (entry->d_type == DT_UNKNOWN) {
        if (fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
        if (!S_ISLNK(info.st_mode)) return !S_ISREG(info.st_mode);
    }
    if (fstatat(folderFd, entry->d_name, &info, 0) != 0) return false;
    return !S_ISREG(info.st_mode);
}

}  // namespace

bool SearchDirectory(std::u16string_view folderPath, const EntryVisitor& visit, Leftovers leftovers) {
    const std::string path = EncodeName(folderPath);
    DIR* dir = opendir(path.c_str());
    if (dir == nullptr) return false;
    const int fd = dirfd(dir);
    std::vector<SetAside> setAside;
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir);
        if (entry == nullptr) break;  // the end, or a read error: keep what was found
        if (IsDots(entry->d_name)) continue;
        if (entry->d_name[0] == '.' && entry->d_name[1] == 'q' && KindOfName(entry->d_name) != WorkingName::none) {
            setAside.push_back({entry->d_name, EntryIsNoFile(fd, entry), entry->d_ino});
            continue;
        }
        visit(entry->d_name, EntryIsNoFile(fd, entry), entry->d_ino);
    }
    closedir(dir);
    if (!setAside.empty()) posix::SettleWorkingNames(path, setAside, leftovers, visit);
    return true;
}

}  // namespace quillmark::platform
