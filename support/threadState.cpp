// The threads' blocks: the thread's pointer, the shared out-of-memory state,
// the list that keeps every block reachable and the free list of the blocks
// that ended threads gave back. Nothing here has a destructor, so nothing is
// destroyed at exit under a thread still in a call: the blocks come back
// through a pthread key's destructor, which runs only when a thread ends by
// returning or pthread_exit, never in exit.
#include "threadState.h"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <new>
#include <pthread.h>

#include "kesinfo_internal.h"

namespace kesinfo {

__thread const KeptState* threadKept __attribute__((tls_model("initial-exec"))) = nullptr;

constexpr KeptState outOfMemoryState{KeptFault("-E- out of memory", true, KESINFO_KEPT_FAULT),
                                     OpenFailure{}};

void ThreadState::forget() {
    kept.clear();
    openFailure.forget();
    depth = 0;
    holdingLock = false;
    tooLarge[0] = '\0';
    characteristicsPath[0] = '\0';
    results.forget();
    for (std::size_t i = 0; i < static_cast<std::size_t>(Slot::count); ++i)
        if (forgetSlot[i] != nullptr)
            forgetSlot[i](slots[i]);
}

namespace {

std::atomic<ThreadState*> everyThread{nullptr};
std::atomic<std::size_t> blocksMade{0};

// The free list, under a lock set up without a call, like the library's.
pthread_mutex_t freeLock = PTHREAD_MUTEX_INITIALIZER;
ThreadState* freeBlocks = nullptr;

void lockFree() {
    pthread_mutex_lock(&freeLock);
}

void unlockFree() {
    pthread_mutex_unlock(&freeLock);
}

// A child forked while another thread gives its block back would inherit the
// lock held by a thread it does not have: the fork waits for the push instead.
// No thread waits for this lock while it holds the library's (a thread takes
// a block before its call locks), so the two fork handlers cannot deadlock.
[[maybe_unused]] const bool freeForkHandled = pthread_atfork(lockFree, unlockFree, unlockFree) == 0;

// The key whose value is the thread's block, so that the block comes back when
// the thread ends. Created once, never deleted; made at the first block's
// allocation, while few keys exist, because setting the value of a key past
// the first 32 allocates, and then fails under an exhausted heap.
pthread_once_t keyOnce = PTHREAD_ONCE_INIT;
pthread_key_t endingKey;
bool keyMade = false;

void giveBack(void* value) {
    auto* state = static_cast<ThreadState*>(value);
    // Another key's destructor may still call the library in this thread: it
    // takes a block afresh, and glibc runs this again for it.
    threadKept = nullptr;
    // A thread that ended inside a call (pthread_exit from the program's own
    // code that a call ran) may have left the block half way: it stays kept.
    if (state->depth != 0 || state->holdingLock)
        return;
    state->forget();
    lockFree();
    state->nextFree = freeBlocks;
    freeBlocks = state;
    unlockFree();
}

void makeKey() {
    keyMade = pthread_key_create(&endingKey, giveBack) == 0;
}

ThreadState* takeFreeBlock() {
    lockFree();
    ThreadState* state = freeBlocks;
    if (state != nullptr) {
        freeBlocks = state->nextFree;
        state->nextFree = nullptr;
    }
    unlockFree();
    return state;
}

} // namespace

std::size_t threadBlocksMade() {
    return blocksMade.load(std::memory_order_relaxed);
}

ThreadState* newThreadState() noexcept {
    ThreadState* state = takeFreeBlock();
    if (state == nullptr) {
        // Not the nothrow operator new: the C++ runtime's throws and catches
        // inside it, and a throw is what the thread may not afford yet (below).
        void* memory = std::malloc(sizeof(ThreadState));
        if (memory == nullptr) {
            threadKept = &outOfMemoryState;
            return nullptr;
        }
        state = new (memory) ThreadState;
        state->next = everyThread.load(std::memory_order_relaxed);
        while (!everyThread.compare_exchange_weak(state->next, state, std::memory_order_release,
                                                  std::memory_order_relaxed)) {
        }
        blocksMade.fetch_add(1, std::memory_order_relaxed);
    }
    pthread_once(&keyOnce, makeKey);
    // When the value cannot be set, the block is simply never given back.
    if (keyMade)
        pthread_setspecific(endingKey, state);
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
