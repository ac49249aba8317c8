// Everything the library keeps per thread, in one block per thread: the
// boundary's depth and lock flag, the kept fault and the open failure beside
// it, the answers handed out in the library's storage, and the slots of the
// working storage that outlives a call (perThread).
//
// The thread's only thread-local is one pointer of the initial-exec model:
// glibc places it in the static TLS at dlopen, so that no thread's first call
// makes glibc allocate a thread-local block (which ends the process when the
// heap is exhausted, before the library runs). The block itself is allocated
// by the thread's first call, inside the boundary, and when it cannot be the
// pointer is left on one shared read-only state whose kept fault is "out of
// memory", until a later call gets a block. Blocks are never released: when
// a thread ends (by returning or pthread_exit, never in exit, which runs no
// key destructor), its block is forgotten back to a new block's state and put
// on a free list, where the next thread's first call takes it before it
// allocates; so the blocks number at most the threads alive at once, plus
// those that ended inside a call or could not register for recycling. Every
// block stays reachable from one list, so that leak checkers see it as kept.
#ifndef KESINFO_THREAD_STATE_H
#define KESINFO_THREAD_STATE_H

#include <cstddef>
#include <type_traits>

#include "keptFault.h"
#include "threadResults.h"

namespace kesinfo {

// Why the thread's current call could not open a data file (dataFile.cpp).
struct OpenFailure {
    int error = 0;
    char path[1024] = "";

    void forget() {
        error = 0;
        path[0] = '\0';
    }
};

// What a thread keeps for its caller to read after a call: readable in a
// thread that has no block (the shared out-of-memory state is one of these).
struct KeptState {
    KeptFault kept;
    OpenFailure openFailure;
};

static_assert(std::is_trivially_destructible_v<KeptState>,
              "the shared states are never destroyed: exit runs destructors before the "
              "atexit handlers that may call the library");

// The working storage that perThread keeps, one slot per use, so that two uses
// never share storage; each slot is named by its one use only.
enum class Slot : std::size_t {
    dataFilePath,   // sensor/dataFiles.cpp
    scanHashes,     // catalogue/productLookup.cpp
    indexScratch,   // catalogue/catalogueIndex.h
    catalogueNames, // catalogue/productNames.cpp
    count
};

struct ThreadState : KeptState {
    // The boundary's (fault.cpp).
    int depth = 0;
    bool holdingLock = false;
    // The reason of a file past the size limit (dataFile.cpp).
    char tooLarge[64] = "";
    // The characteristics file that a query opened (rdsensorinfo.cpp).
    char characteristicsPath[1024] = "";
    ThreadResults results;
    void* slots[static_cast<std::size_t>(Slot::count)] = {};
    // How each slot in use is given back its value-initialised state.
    void (*forgetSlot[static_cast<std::size_t>(Slot::count)])(void*) = {};
    ThreadState* next = nullptr;     // the block allocated before this one
    ThreadState* nextFree = nullptr; // on the free list (threadState.cpp)

    // Back to the state of a new block, for the thread that takes it next;
    // the storage already allocated stays, with its capacity.
    void forget();
};

// The calling thread's state: null before its first call, the shared
// out-of-memory state after a call that could not have a block, else its own
// block. __thread rather than thread_local: an extern thread_local is reached
// through a wrapper that looks for a dynamic initialiser at every use.
extern __thread const KeptState* threadKept __attribute__((tls_model("initial-exec")));
extern const KeptState outOfMemoryState;

// Makes a block the calling thread's, one a thread that ended gave back or
// else a new one; returns null (the thread's pointer then on the out-of-memory
// state) when the heap cannot give it. Allocates nothing else.
ThreadState* newThreadState() noexcept;

// The calling thread's block, or null when it has none.
inline ThreadState* ownThreadState() {
    const KeptState* state = threadKept;
    if (state == nullptr || state == &outOfMemoryState)
        return nullptr;
    // Every other state the pointer takes is a block this thread allocated.
    return const_cast<ThreadState*>(static_cast<const ThreadState*>(state));
}

// newThreadState, or bad_alloc.
ThreadState& threadStateMadeNow();

// The calling thread's block, allocated here when the thread has none yet:
// inside a call it exists already (the boundary made it), so only a test
// driving an internal step outside any call gets one here, or bad_alloc.
inline ThreadState& threadState() {
    if (ThreadState* own = ownThreadState())
        return *own;
    return threadStateMadeNow();
}

// What the thread has kept, whether it has a block or not.
inline const KeptState& keptState() {
    static constexpr KeptState nothingKept{};
    const KeptState* state = threadKept;
    return state != nullptr ? *state : nothingKept;
}

// The calling thread's own T of the slot `slot` (value-initialised at its
// first use in the thread), for working storage that must outlive the
// thread's calls: like the block, never destroyed, neither when the thread
// ends nor at exit (exit runs the exiting thread's thread-local destructors
// before the atexit handlers, which may call the library); a thread that
// takes a recycled block finds it value-initialised again. The first use in a
// block allocates, so it belongs inside a call (a failure is then the call's
// out-of-memory fault).
template <Slot slot, typename T> T& perThread() {
    constexpr auto index = static_cast<std::size_t>(slot);
    ThreadState& thread = threadState();
    void*& kept = thread.slots[index];
    if (kept == nullptr) {
        kept = new T{};
        thread.forgetSlot[index] = [](void* storage) { *static_cast<T*>(storage) = T{}; };
    }
    return *static_cast<T*>(kept);
}

} // namespace kesinfo

#endif // KESINFO_THREAD_STATE_H
