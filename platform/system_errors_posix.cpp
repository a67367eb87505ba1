#include "platform/system_errors_posix.h"

#include <sys/stat.h>

#include <cerrno>

namespace quillmark::platform::posix {

FileErrorCause CauseOfSystemError(int code, const std::string& from) {
    switch (code) {
        case ENOENT: {
            // Either the file itself is gone, or a folder named in the new name is missing.
            struct stat info {};
            return lstat(from.c_str(), &info) != 0 ? FileErrorCause::fileNotFound : FileErrorCause::badPath;
        }
        case EEXIST:
        case ENOTEMPTY:
        case EACCES:
        case EPERM:
        case EROFS:
            return FileErrorCause::accessDenied;
        case ENAMETOOLONG:
        case EXDEV:
        case ENOTDIR:
        case EISDIR:
        case EINVAL:
        case ELOOP:
        case EILSEQ:  // a name the file system cannot store, as ntfs-3g and exfat say of invalid UTF-8
            return FileErrorCause::badPath;
        case EBUSY:
        case ETXTBSY:
            return FileErrorCause::sharingViolation;
        case ENOSPC:
        case EDQUOT:
            return FileErrorCause::diskFull;
        case EMFILE:
        case ENFILE:
            return FileErrorCause::tooManyOpenFiles;
        case EIO:
            return FileErrorCause::hardIO;
        default:
            return FileErrorCause::genericException;
    }
}

}  // namespace quillmark::platform::posix
