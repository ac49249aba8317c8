// The library's single fault path, the boundary's bookkeeping (the mode, the
// per-thread depth and kept message with its kind, the library-wide lock and its handling
// across fork) and the bounded formatting helpers.
//
// Nothing here has a destructor or allocates before a call is inside the
// boundary: the lock is a plain pthread mutex initialised statically, and the
// per-thread state lives in the thread's block (threadState.h), which is never
// destroyed, so that exit (which runs the exiting thread's thread-local
// destructors before the program's atexit handlers) leaves every object a
// later call could reach intact.
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

#include "boundary.h"
#include "dataFile.h"
#include "kesinfo.h"
#include "kesinfo_internal.h"
#include "threadState.h"

namespace kesinfo {

namespace {

FaultHook faultHook = nullptr;
AllocationGate allocationGate = nullptr;
std::atomic<int> mode{KESINFO_FAULT_EXIT};

// Every thread's long message block (keptFault.h), kept reachable.
std::atomic<LongMessage*> everyLongMessage{nullptr};

KeptFault& kept() {
    return threadState().kept;
}

// The kind of a report kept on the way of a call that ended so.
int reportKind(Ending ending) {
    return ending == Ending::answered ? KESINFO_KEPT_REPORT
           : ending == Ending::failed ? KESINFO_KEPT_FAULT
                                      : KESINFO_KEPT_REPORT_NO_ANSWER;
}

// Never destroyed, and set up without a call: a thread still in a call while
// another ends the process never meets a destroyed lock, and a first call under
// an exhausted heap has nothing to allocate for it.
pthread_mutex_t libraryLock = PTHREAD_MUTEX_INITIALIZER;

void lockLibrary() {
    pthread_mutex_lock(&libraryLock);
}

void unlockLibrary() {
    pthread_mutex_unlock(&libraryLock);
}

// A child forked while another thread is in a call would inherit the lock held
// by a thread it does not have. The fork waits for the call in progress to end
// instead, so that the child starts with a free lock and consistent state. A
// thread that forks from inside a call (the program's own code that the library
// runs, see CallerCode) does not hold the lock then.
[[maybe_unused]] const bool forkHandled =
    pthread_atfork(lockLibrary, unlockLibrary, unlockLibrary) == 0;

// The thread ending the process after a fault in exit mode, or null.
std::atomic<const void*> endingThread{nullptr};

// Formats into a block of the message's own length, so that a long message is
// kept and printed whole; when that block cannot be had, into a fixed buffer.
void keepFormatted(Stream stream, int kind, const char* format, va_list args) {
    va_list again;
    va_copy(again, args);
    char small[512];
    int length = std::vsnprintf(small, sizeof small, format, args);
    if (length >= 0 && static_cast<std::size_t>(length) >= sizeof small) {
        char* whole = static_cast<char*>(std::malloc(static_cast<std::size_t>(length) + 1));
        if (whole != nullptr) {
            std::vsnprintf(whole, static_cast<std::size_t>(length) + 1, format, again);
            kept().keep(stream, whole, kind);
            std::free(whole);
            va_end(again);
            return;
        }
    }
    va_end(again);
    kept().keep(stream, length >= 0 ? small : "-E- a fault message could not be formatted\n", kind);
}

} // namespace

LongMessage* newLongMessage() {
    auto* block = static_cast<LongMessage*>(std::calloc(1, sizeof(LongMessage)));
    if (block == nullptr)
        return nullptr;
    block->next = everyLongMessage.load(std::memory_order_relaxed);
    while (!everyLongMessage.compare_exchange_weak(block->next, block, std::memory_order_release,
                                                   std::memory_order_relaxed)) {
    }
    return block;
}

void setFaultHook(FaultHook hook) {
    faultHook = hook;
}

void setAllocationGate(AllocationGate gate) {
    allocationGate = gate;
}

bool mayAllocate(std::size_t size) {
    return allocationGate == nullptr || allocationGate(size);
}

int faultMode() {
    return mode.load(std::memory_order_relaxed);
}

void keepFault(Stream stream, const char* text) {
    kept().keep(stream, text);
}

bool refusedNull(const void* pointer, const char* function, const char* argument) {
    if (pointer != nullptr)
        return false;
    if (faultMode() == KESINFO_FAULT_RETURN) {
        char text[256];
        formatTo(text, sizeof text, "-E- %s: %s is a null pointer\n", function, argument);
        kept().keep(Stream::out, text);
    }
    return true;
}

void keepOutOfMemory() {
    kept().keep(Stream::out, "-E- out of memory\n");
}

void keepUnexpected(const char* what) {
    char text[512];
    formatTo(text, sizeof text, "-E- internal error: %s\n", what);
    kept().keep(Stream::out, text);
}

void settleReport(Ending ending) {
    kept().settle(reportKind(ending));
}

int keptKind() {
    return keptState().kept.kind();
}

Entry::Entry(ThreadState& thread, bool locks, bool ownsKept)
    : thread_(thread), outermost_(thread.depth == 0), ownsKept_(ownsKept) {
    ++thread.depth;
    if (outermost_) {
        if (locks) {
            lockLibrary();
            thread.holdingLock = true;
            locked_ = true;
        }
        if (ownsKept_) {
            thread.kept.clear();
            thread.openFailure.forget();
        }
    }
}

void Entry::leave() {
    if (inside_) {
        inside_ = false;
        if (outermost_ && ownsKept_)
            thread_.kept.settle(reportKind(ending_));
        --thread_.depth;
        if (locked_) {
            locked_ = false;
            thread_.holdingLock = false;
            unlockLibrary();
        }
    }
}

CallerCode::CallerCode() : thread_(threadState()) {
    depth_ = thread_.depth;
    relock_ = thread_.holdingLock;
    faultFree_ = thread_.kept.message() == nullptr;
    thread_.depth = 0;
    if (relock_) {
        thread_.holdingLock = false;
        unlockLibrary();
    }
}

CallerCode::~CallerCode() {
    if (relock_) {
        lockLibrary();
        thread_.holdingLock = true;
    }
    thread_.depth = depth_;
    // What the program's own calls into the library kept is theirs, not the
    // enclosing call's.
    if (faultFree_)
        thread_.kept.clear();
}

void settleFault() {
    if (faultMode() == KESINFO_FAULT_RETURN)
        return;
    // exit must be called once: the first thread to meet a fault ends the
    // process, with one message and the program's handlers and buffered output
    // intact, and every other one that meets a fault meanwhile waits for that
    // end. A fault met by the ending thread itself (an atexit handler's call)
    // is printed, and the call returns its "no answer", as exit cannot be
    // called again.
    // The address of the thread's pointer names the thread.
    const void* thisThread = &threadKept;
    const KeptFault& message = keptState().kept;
    const void* ending = nullptr;
    if (!endingThread.compare_exchange_strong(ending, thisThread)) {
        if (ending == thisThread) {
            if (message.message() != nullptr)
                message.print(true);
            return;
        }
        for (;;)
            pause();
    }
    if (message.message() != nullptr)
        message.print(true);
    if (faultHook != nullptr) {
        // A test's hook may throw instead of ending the process: the process
        // then goes on, and its next fault settles again.
        struct Unclaim {
            ~Unclaim() { endingThread.store(nullptr); }
        } unclaim;
        faultHook(1);
    }
    std::exit(1);
}

void fault(const char* format, ...) {
    va_list args;
    va_start(args, format);
    keepFormatted(Stream::out, KESINFO_KEPT_FAULT, format, args);
    va_end(args);
    // Outside any entry point (a test driving an internal step) there is no
    // boundary to hand the fault to: exit mode settles it here.
    if (threadState().depth == 0 && faultMode() == KESINFO_FAULT_EXIT)
        settleFault();
    throw FaultRaised();
}

void report(Stream stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    keepFormatted(stream, kReportPending, format, args);
    va_end(args);
    if (faultMode() == KESINFO_FAULT_EXIT)
        kept().print(false);
}

void keepReason(const char* format, ...) {
    va_list args;
    va_start(args, format);
    keepFormatted(Stream::out, kReportPending, format, args);
    va_end(args);
}

bool formatTo(char* buffer, std::size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    return n >= 0 && static_cast<std::size_t>(n) < size;
}

char* duplicate(const char* text) {
    std::size_t length = std::strlen(text) + 1;
    char* copy = mayAllocate(length) ? static_cast<char*>(std::malloc(length)) : nullptr;
    if (copy == nullptr)
        fault("-E- out of memory duplicating a string of %zu bytes\n", length);
    std::memcpy(copy, text, length);
    return copy;
}

void* allocate(std::size_t size, const char* what) {
    void* block;
    {
        // The program may have replaced allocateMemory with its own.
        CallerCode caller;
        block = allocateMemory(size, what);
    }
    // A replacement allocator must never return null; one that does is
    // reported as the library's own would report the exhaustion.
    if (block == nullptr)
        fault("-E- could not allocate %zu bytes for %s\n", size, what);
    return block;
}

void* allocateZeroed(std::size_t size, const char* what) {
    std::size_t bytes = size == 0 ? 1 : size;
    void* block = mayAllocate(bytes) ? std::calloc(1, bytes) : nullptr;
    if (block == nullptr)
        fault("-E- could not allocate %zu bytes for %s\n", size, what);
    return block;
}

int setFaultMode(int newMode) {
    if (newMode != KESINFO_FAULT_EXIT && newMode != KESINFO_FAULT_RETURN)
        return -1;
    return mode.exchange(newMode);
}

const char* lastFault() {
    return keptState().kept.message();
}

void clearFault() {
    // A thread without a block of its own forgets the shared out-of-memory
    // fault by pointing nowhere again; it allocates nothing here.
    ThreadState* thread = ownThreadState();
    if (thread == nullptr) {
        threadKept = nullptr;
        return;
    }
    thread->kept.clear();
    thread->openFailure.forget();
}

} // namespace kesinfo
