#include "platform/system_errors_posix.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <initializer_list>

namespace quillmark::platform::posix {
namespace {

// Each cause with the codes that are sorted into it.
struct CodesOfCause {
    FileErrorCause cause;
    std::initializer_list<int> codes;
};

const CodesOfCause kCauses[] = {
    {FileErrorCause::accessDenied, {EEXIST, ENOTEMPTY, EACCES, EPERM, EROFS}},
    // EILSEQ: a name that the file system cannot store, as ntfs-3g and exfat say of invalid UTF-8.
    {FileErrorCause::badPath, {ENAMETOOLONG, EXDEV, ENOTDIR, EISDIR, EINVAL, ELOOP, EILSEQ}},
    {FileErrorCause::sharingViolation, {EBUSY, ETXTBSY}},
    {FileErrorCause::diskFull, {ENOSPC, EDQUOT}},
    {FileErrorCause::tooManyOpenFiles, {EMFILE, ENFILE}},
    {FileErrorCause::hardIO, {EIO}},
};

}  // namespace

FileErrorCause CauseOfSystemError(int code, const std::string& from) {
    if (code == ENOENT) {
        // Either the file itself is gone, or a folder named in the new name is missing.
        struct stat info {};
        return lstat(from.c_str(), &info) != 0 ? FileErrorCause::fileNotFound : FileErrorCause::badPath;
    }
    for (const CodesOfCause& row : kCauses) {
        if (std::ranges::find(row.codes, code) != row.codes.end()) return row.cause;
    }
    return FileErrorCause::genericException;
}

}  // namespace quillmark::platform::posix
