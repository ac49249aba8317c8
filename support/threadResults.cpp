// Per-thread result storage. The list head and the thread's pointer are
// plain pointers: nothing here has a destructor, so nothing is destroyed at
// process exit under a thread that is still running.
#include "threadResults.h"

#include <atomic>

namespace kesinfo {

namespace {
std::atomic<ThreadResults*> everyThread{nullptr};
thread_local ThreadResults* thisThread = nullptr;
} // namespace

ThreadResults& threadResults() {
    if (thisThread == nullptr) {
        ThreadResults* results = new ThreadResults;
        results->next = everyThread.load(std::memory_order_relaxed);
        while (!everyThread.compare_exchange_weak(results->next, results, std::memory_order_release,
                                                  std::memory_order_relaxed)) {
        }
        thisThread = results;
    }
    return *thisThread;
}

} // namespace kesinfo
