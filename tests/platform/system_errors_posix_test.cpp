// How errno's codes are sorted into the causes that a failed rename reports.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/system_errors_posix.h"
#include "tests/support/temp_folder.h"

namespace quillmark::platform {
namespace {

using quillmark::testing::TempFolder;

// Checks a table of errno values against the cause each must give, one call of
// posix::CauseOfSystemError per row. The function takes the code together with the encoded source
// path, because ENOENT alone is ambiguous. One real file and one name that was never created
// supply the two answers the disk can give.
TEST(CauseOfSystemError, SortsPosixCodesIntoCauses) {
    // Must outlive the loop below: the ENOENT rows depend on there.txt still being on disk when
    // the function is called.
    TempFolder folder;
    folder.AddFile(u"there.txt", "x");
    const std::string there = EncodeName(folder.FullPath(u"there.txt"));
    const std::string missing = EncodeName(folder.FullPath(u"missing.txt"));
    struct Row {
        const char* label;
        int code;
        std::string from;
        FileErrorCause cause;
    };
    // Only the first row passes the missing path. With ENOENT, that path gives fileNotFound and
    // the existing one gives badPath. The last row's -1 pins the fallback: a number that is no
    // errno value still gets genericException, as ENOMEM, ENODEV and ESTALE do.
    const std::vector<Row> rows = {
        // ENOENT: the file itself is gone, or a folder on the way to the new name.
        {"ENOENT, the file gone", ENOENT, missing, FileErrorCause::fileNotFound},
        {"ENOENT, the file there", ENOENT, there, FileErrorCause::badPath},
        {"EEXIST", EEXIST, there, FileErrorCause::accessDenied},
        {"ENOTEMPTY", ENOTEMPTY, there, FileErrorCause::accessDenied},
        {"EACCES", EACCES, there, FileErrorCause::accessDenied},
        {"EPERM", EPERM, there, FileErrorCause::accessDenied},
        {"EROFS", EROFS, there, FileErrorCause::accessDenied},
        {"ENAMETOOLONG", ENAMETOOLONG, there, FileErrorCause::badPath},
        {"EXDEV", EXDEV, there, FileErrorCause::badPath},
        {"ENOTDIR", ENOTDIR, there, FileErrorCause::badPath},
        {"EISDIR", EISDIR, there, FileErrorCause::badPath},
        {"EINVAL", EINVAL, there, FileErrorCause::badPath},
        {"ELOOP", ELOOP, there, FileErrorCause::badPath},
        {"EILSEQ", EILSEQ, there, FileErrorCause::badPath},
        {"EBUSY", EBUSY, there, FileErrorCause::sharingViolation},
        {"ETXTBSY", ETXTBSY, there, FileErrorCause::sharingViolation},
        {"ENOSPC", ENOSPC, there, FileErrorCause::diskFull},
        {"EDQUOT", EDQUOT, there, FileErrorCause::diskFull},
        {"EMFILE", EMFILE, there, FileErrorCause::tooManyOpenFiles},
        {"ENFILE", ENFILE, there, FileErrorCause::tooManyOpenFiles},
        {"EIO", EIO, there, FileErrorCause::hardIO},
        {"ENOMEM", ENOMEM, there, FileErrorCause::genericException},
        {"ENODEV", ENODEV, there, FileErrorCause::genericException},
        {"ESTALE", ESTALE, there, FileErrorCause::genericException},
        {"no code of the system", -1, there, FileErrorCause::genericException},
    };
    for (const Row& row : rows) {
        // EXPECT_EQ lets the loop go on after a mismatch, so the label is what tells which row
        // failed.
        SCOPED_TRACE(row.label);
        EXPECT_EQ(posix::CauseOfSystemError(row.code, row.from), row.cause);
    }
}

}  // namespace
}  // namespace quillmark::platform
