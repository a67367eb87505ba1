// The system calls that the POSIX rename makes, and the syncs that put a pass's
// journal and renames on the disk, in one place, so that tests can make the file
// system refuse what a real one would (a FUSE mount refusing the no-replace flag, a
// file system that takes no mknod) on the machine they run on, and can see when
// what was written reaches the disk.
#pragma once

#include <sys/types.h>

namespace quillmark::platform::posix {

struct SystemCalls {
    int (*renameat2)(int oldFolder, const char* oldPath, int newFolder, const char* newPath, unsigned flags);
    int (*mknod)(const char* path, mode_t mode, dev_t device);
    int (*unlink)(const char* path);
    int (*rename)(const char* oldPath, const char* newPath);
    int (*fdatasync)(int fd);
    int (*fsync)(int fd);
    int (*syncfs)(int fd);
};

// The calls in use: the real ones, unless a test has put others in place.
const SystemCalls& Calls();

// For tests: nullptr puts the real calls back.
void SetSystemCallsForTesting(const SystemCalls* calls);

// The real calls, for a test's table to fall back on.
const SystemCalls& RealSystemCalls();

}  // namespace quillmark::platform::posix
