// The threads' blocks: the thread's pointer, the shared out-of-memory state
// and the list that keeps every block reachable. Nothing here has a
// destructor, so nothing is destroyed at exit under a thread still in a call.
#include "threadState.h"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <new>

namespace kesinfo {

__thread const KeptState* threadKept __attribute__((tls_model("initial-exec"))) = nullptr;

constexpr KeptState outOfMemoryState{KeptFault("-E- out of memory", true, KESINFO_KEPT_FAULT),
                                     OpenFailure{}};

namespace {
std::atomic<ThreadState*> everyThread{nullptr};
} // namespace

ThreadState* newThreadState() noexcept {
    // Not the nothrow operator new: the C++ runtime's throws and catches
    // inside it, and a throw is what the thread may not afford yet (below).
    void* memory = std::malloc(sizeof(ThreadState));
    if (memory == nullptr) {
        threadKept = &outOfMemoryState;
        return nullptr;
    }
    auto* state = new (memory) ThreadState;
    state->next = everyThread.load(std::memory_order_relaxed);
    while (!everyThread.compare_exchange_weak(state->next, state, std::memory_order_release,
                                              std::memory_order_relaxed)) {
    }
    threadKept = state;
    // Loaded by dlopen, the C++ runtime keeps its exception state in a
    // thread-local block that glibc allocates at the thread's first throw, and
    // ends the process when it cannot. Asking for it now, while the heap has
    // just given more than that, spares the thread's faults that end. (The
    // runtime declares the function pure: an unused result would drop it.)
    volatile int pending = std::uncaught_exceptions();
    static_cast<void>(pending);
    return state;
}

ThreadState& threadStateMadeNow() {
    ThreadState* state = newThreadState();
    if (state == nullptr)
        throw std::bad_alloc();
    return *state;
}

ThreadResults& threadResults() {
    return threadState().results;
}

} // namespace kesinfo
