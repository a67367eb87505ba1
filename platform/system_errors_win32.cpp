/*
 * Turns a Windows error code into a file-error cause by looking it up in one constant table, row
 * by row, until a row lists the code. The lookup keeps no state and changes nothing, so calls do
 * not depend on each other; a new mapping needs only a table entry.
 */
#include "platform/system_errors_win32.h"

#include <windows.h>

#include <algorithm>
#include <initializer_list>

namespace quillmark::platform::win32 {
namespace {

// Each cause with the codes that are sorted into it.
struct CodesOfCause {
    FileErrorCause cause;
    // The list owns nothing: its codes stay valid because the rows are brace-initialized in place
    // in a static table.
    std::initializer_list<std::uint32_t> codes;
};

// No code stands in two rows, so row order does not affect the result; a code added twice would
// get the cause of the earlier row.
const CodesOfCause kCauses[] = {
    {FileErrorCause::none, {ERROR_SUCCESS}},

    // The causes of the codes that a rename meets in ordinary use.
    {FileErrorCause::fileNotFound, {ERROR_FILE_NOT_FOUND}},
    {FileErrorCause::badPath,
     {ERROR_PATH_NOT_FOUND, ERROR_NOT_SAME_DEVICE, ERROR_INVALID_NAME, ERROR_FILENAME_EXCED_RANGE, ERROR_DIRECTORY}},
    {FileErrorCause::accessDenied, {ERROR_ACCESS_DENIED, ERROR_WRITE_PROTECT, ERROR_FILE_EXISTS, ERROR_ALREADY_EXISTS}},
    {FileErrorCause::sharingViolation, {ERROR_SHARING_VIOLATION}},
    {FileErrorCause::lockViolation, {ERROR_LOCK_VIOLATION}},
    {FileErrorCause::diskFull, {ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL}},

    // The rarer codes, each by what its cause stands for.
    {FileErrorCause::tooManyOpenFiles, {ERROR_TOO_MANY_OPEN_FILES, ERROR_SHARING_BUFFER_EXCEEDED}},
    {FileErrorCause::invalidFile, {ERROR_INVALID_HANDLE, ERROR_INVALID_TARGET_HANDLE}},
    {FileErrorCause::removeCurrentDir, {ERROR_CURRENT_DIRECTORY}},
    {FileErrorCause::directoryFull, {ERROR_CANNOT_MAKE}},
    {FileErrorCause::badSeek, {ERROR_SEEK, ERROR_NEGATIVE_SEEK, ERROR_SEEK_ON_DEVICE}},
    {FileErrorCause::endOfFile, {ERROR_HANDLE_EOF}},
    {FileErrorCause::hardIO,
     {ERROR_BAD_UNIT, ERROR_NOT_READY, ERROR_BAD_COMMAND, ERROR_CRC, ERROR_BAD_LENGTH, ERROR_NOT_DOS_DISK,
      ERROR_SECTOR_NOT_FOUND, ERROR_WRITE_FAULT, ERROR_READ_FAULT, ERROR_GEN_FAILURE, ERROR_WRONG_DISK,
      ERROR_ADAP_HDW_ERR, ERROR_IO_DEVICE, ERROR_DISK_OPERATION_FAILED, ERROR_DISK_RECALIBRATE_FAILED,
      ERROR_DISK_RESET_FAILED, ERROR_DISK_CORRUPT}},
};

}  // namespace

FileErrorCause CauseOfSystemError(std::uint32_t code) {
    for (const CodesOfCause& row : kCauses) {
        // ERROR_ALREADY_EXISTS (183) misses the first three rows and leaves from the fourth as
        // accessDenied.
        if (std::ranges::find(row.codes, code) != row.codes.end()) return row.cause;
    }
    return FileErrorCause::genericException;  // ERROR_INVALID_PARAMETER among others
}

}  // namespace quillmark::platform::win32
