#include "pass/interruption.h"

#include <atomic>

namespace quillmark {
namespace {

// Lock-free, so that a signal handler may store into it.
std::atomic<int> g_stopStatus{0};
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

void RequestStop(int exitStatus) {
    int none = 0;
    g_stopStatus.compare_exchange_strong(none, exitStatus);
}

bool StopRequested() { return g_stopStatus.load(std::memory_order_relaxed) != 0; }

int StopExitStatus() { return g_stopStatus.load(); }

}  // namespace quillmark
