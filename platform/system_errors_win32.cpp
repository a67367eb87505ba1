#include "platform/system_errors_win32.h"

#include <windows.h>

namespace quillmark::platform::win32 {

FileErrorCause CauseOfSystemError(std::uint32_t code) {
    switch (code) {
        case ERROR_SUCCESS:
            return FileErrorCause::none;

        // The causes of the codes that a rename meets in ordinary use.
        case ERROR_FILE_NOT_FOUND:
            return FileErrorCause::fileNotFound;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_NOT_SAME_DEVICE:
        case ERROR_INVALID_NAME:
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_DIRECTORY:
            return FileErrorCause::badPath;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return FileErrorCause::accessDenied;
        case ERROR_SHARING_VIOLATION:
            return FileErrorCause::sharingViolation;
        case ERROR_LOCK_VIOLATION:
            return FileErrorCause::lockViolation;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return FileErrorCause::diskFull;

        // The rarer codes, each by what its cause stands for.
        case ERROR_TOO_MANY_OPEN_FILES:
        case ERROR_SHARING_BUFFER_EXCEEDED:
            return FileErrorCause::tooManyOpenFiles;
        case ERROR_INVALID_HANDLE:
        case ERROR_INVALID_TARGET_HANDLE:
            return FileErrorCause::invalidFile;
        case ERROR_CURRENT_DIRECTORY:
            return FileErrorCause::removeCurrentDir;
        case ERROR_CANNOT_MAKE:
            return FileErrorCause::directoryFull;
        case ERROR_SEEK:
        case ERROR_NEGATIVE_SEEK:
        case ERROR_SEEK_ON_DEVICE:
            return FileErrorCause::badSeek;
        case ERROR_HANDLE_EOF:
            return FileErrorCause::endOfFile;
        case ERROR_BAD_UNIT:
        case ERROR_NOT_READY:
        case ERROR_BAD_COMMAND:
        case ERROR_CRC:
        case ERROR_BAD_LENGTH:
        case ERROR_NOT_DOS_DISK:
        case ERROR_SECTOR_NOT_FOUND:
        case ERROR_WRITE_FAULT:
        case ERROR_READ_FAULT:
        case ERROR_GEN_FAILURE:
        case ERROR_WRONG_DISK:
        case ERROR_ADAP_HDW_ERR:
        case ERROR_IO_DEVICE:
        case ERROR_DISK_OPERATION_FAILED:
        case ERROR_DISK_RECALIBRATE_FAILED:
        case ERROR_DISK_RESET_FAILED:
        case ERROR_DISK_CORRUPT:
            return FileErrorCause::hardIO;

        // ERROR_INVALID_PARAMETER among them.
        default:
            return FileErrorCause::genericException;
    }
}

}  // namespace quillmark::platform::win32
