/*
 * Holds the table of real system calls and the pointer through which callers reach whichever table
 * is in use.
 */
#include "platform/system_calls_posix.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmark::platform::posix {
namespace {

int RealRenameat2(int oldFolder, const char* oldPath, int newFolder, const char* newPath, unsigned flags) {
    return ::renameat2(oldFolder, oldPath, newFolder, newPath, flags);
}

const SystemCalls kRealCalls{RealRenameat2, ::mknod, ::unlink, ::rename, ::fdatasync, ::fsync, ::syncfs};
const SystemCalls* g_calls = &kRealCalls;

}  // namespace

const SystemCalls& Calls() { return *g_calls; }
const SystemCalls& RealSystemCalls() { return kRealCalls; }
// Only the pointer is kept, so the given table must stay alive until another call here replaces
// it.
void SetSystemCallsForTesting(const SystemCalls* calls) { g_calls = calls != nullptr ? calls : &kRealCalls; }

}  // namespace quillmark::platform::posix
