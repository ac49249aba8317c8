// The one boundary between the library and its callers. Every exported
// function runs its body through atBoundary(), which catches whatever the
// inside throws, so that nothing ever unwinds into a C caller, and decides
// what a fault becomes: in exit mode the message on its stream and exit(1), in
// return mode the call's "no answer" value with the message kept for
// kesinfoLastFault().
//
// A per-thread depth tells a call from outside (depth 0 on entry) from a call
// made from inside an entry point to another: only the outermost level clears
// the kept fault and catches; inner levels let a fault travel on to it. The
// program's own code that the library runs (its allocateMemory, the check's
// callbacks) counts as outside: see CallerCode.
// The outermost level also gives the kept message its kind
// (kesinfoLastFaultKind): a fault is known as one when it is kept, a report
// (kesinfo::report) only once the call has returned, from its result.
// Library-wide work that belongs to a call from outside (a lock, argument
// checks) belongs in Entry, at the outermost level.
#ifndef KESINFO_BOUNDARY_H
#define KESINFO_BOUNDARY_H

#include <cstddef>
#include <cxxabi.h>
#include <exception>
#include <new>
#include <type_traits>
#include <utility>

#include "kesinfo_internal.h"
#include "threadState.h"

namespace kesinfo {

// Thrown by fault() to carry a fault to the boundary. The message is already
// kept for the thread; the object itself carries nothing.
struct FaultRaised {};

// The current mode: KESINFO_FAULT_EXIT or KESINFO_FAULT_RETURN.
int faultMode();

// Keeps `text` (the complete message, final line feed included when it has
// one) as the thread's last fault, and its stream.
void keepFault(Stream stream, const char* text);

// Ends a call that met a fault, once the outermost level has been left. In
// exit mode: prints the kept message on its stream, flushes, runs the fault
// hook and ends the process with status 1. In return mode: nothing (the kept
// message waits for kesinfoLastFault).
void settleFault();

// How a call that returned ended, for a report kept on its way: answered (a
// result other than its no-answer value), not (the no-answer value), or
// failed (the no-answer value of an entry point whose own reports are its
// faults: the characteristics query).
enum class Ending { answered, noAnswer, failed };

// What the outermost level of a call keeps for the caller: a report kept on
// the call's way (none of the faults, which have their kind already) takes
// the kind that `ending` gives it.
void settleReport(Ending ending);

// The kind of the thread's kept message: a KESINFO_KEPT_ value.
int keptKind();

// A call through the boundary, from entry to exit. A call from outside takes
// the library-wide lock for its whole length (calls the library makes to
// itself find it taken by their thread and do not take it again), so that
// every call from outside is atomic; it is released before a fault is settled,
// and so before exit(1). The stateless entry points (the sensor registry's
// conversions) take no lock. A call that does not own the kept message (one
// that reads it) neither clears it on entry nor settles a report on leaving.
class Entry {
  public:
    // `thread` is the calling thread's block.
    Entry(ThreadState& thread, bool locks, bool ownsKept);
    ~Entry() { leave(); }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    // True for a call from outside the library.
    bool outermost() const { return outermost_; }
    // How the call ended, once it has returned (noAnswer until then).
    void ended(Ending ending) { ending_ = ending; }
    // Leaves the call early (before a fault is settled); idempotent.
    void leave();

  private:
    ThreadState& thread_;
    bool outermost_;
    bool ownsKept_;
    bool inside_ = true;
    bool locked_ = false;
    Ending ending_ = Ending::noAnswer;
};

// Runs the caller's own code from inside a call: the library-wide lock is
// released (when this thread holds it) and the thread counts as outside the
// library for as long as this object lives, so that the caller's code may
// take locks of its own or call into the library again without a deadlock.
// A fault that those calls keep is gone once this object is, unless the
// enclosing call had kept one before (its own stays then replaced). Used
// around the caller's replaceable allocateMemory and the check's callbacks;
// the library's state must be consistent wherever it is used.
class CallerCode {
  public:
    CallerCode();
    ~CallerCode();
    CallerCode(const CallerCode&) = delete;
    CallerCode& operator=(const CallerCode&) = delete;

  private:
    ThreadState& thread_;
    int depth_;
    bool relock_;
    bool faultFree_;
};

// Runs `undo` when the scope is left by an exception (a fault on its way to
// the boundary), without catching it: a catch and rethrow would unwind the
// stack a second time, which makes each fault cost twice. `undo` must not
// throw.
template <typename Undo> class OnFault {
  public:
    explicit OnFault(Undo undo) : undo_(std::move(undo)), pending_(std::uncaught_exceptions()) {}
    ~OnFault() {
        if (std::uncaught_exceptions() > pending_)
            undo_();
    }
    OnFault(const OnFault&) = delete;
    OnFault& operator=(const OnFault&) = delete;

  private:
    Undo undo_;
    int pending_;
};

// True when `pointer` is null. The entry point `function` then returns its
// no-answer value without following it: silently in exit mode, and in return
// mode with a kept fault that names `argument`.
bool refusedNull(const void* pointer, const char* function, const char* argument);

// Keeps the message for what a body threw that was not a fault.
void keepOutOfMemory();
void keepUnexpected(const char* what);

// Nothing to undo when a call meets a fault.
struct NoUndo {
    void operator()() const {}
};

// What sort of entry point a call enters.
struct EntryPoint {
    bool locks = true;        // false for those that keep no state
    bool ownsKept = true;     // false for those that read the kept message
    bool reportsFail = false; // true when its own reports are its faults
};

// The boundary itself: runs `body` as one call of the entry point `point`,
// with `undo` run when the call meets a fault, as an OnFault over the body
// would run it, but without its two checks per call at the outermost level,
// which catches the fault anyway.
template <typename Result, typename Undo, typename Body>
Result atEntryPoint(EntryPoint point, Result noAnswer, Undo undo, Body&& body) {
    ThreadState* thread = ownThreadState();
    if (thread == nullptr) {
        // The thread's first call, or its first since the heap could not give
        // its block. A call that only reads what is kept needs none. Any other
        // meets no throw here (a throw may need the C++ runtime's own
        // per-thread block, see threadState.cpp): without a block it ends as
        // an out-of-memory fault, which the thread's pointer now shows.
        if (!point.ownsKept) {
            try {
                return std::forward<Body>(body)();
            } catch (...) {
                return noAnswer;
            }
        }
        thread = newThreadState();
        if (thread == nullptr) {
            settleFault();
            return noAnswer;
        }
    }
    Entry entry(*thread, point.locks, point.ownsKept);
    if (!entry.outermost()) {
        if constexpr (std::is_same_v<Undo, NoUndo>) {
            return std::forward<Body>(body)();
        } else {
            OnFault<Undo> undoOnFault(undo);
            return std::forward<Body>(body)();
        }
    }
    try {
        Result result = std::forward<Body>(body)();
        if (!(result == noAnswer))
            entry.ended(Ending::answered);
        else if (point.reportsFail)
            entry.ended(Ending::failed);
        return result;
    } catch (const FaultRaised&) {
    } catch (const std::bad_alloc&) {
        keepOutOfMemory();
    } catch (const std::exception& e) {
        keepUnexpected(e.what());
    } catch (abi::__forced_unwind&) {
        undo();
        throw; // thread cancellation must go on unwinding
    } catch (...) {
        keepUnexpected("unknown exception");
    }
    undo();
    entry.leave();
    settleFault();
    return noAnswer;
}

// atEntryPoint for an ordinary entry point.
template <typename Result, typename Undo, typename Body>
Result atBoundaryUndoing(Result noAnswer, Undo undo, Body&& body, bool locks = true) {
    return atEntryPoint(EntryPoint{locks}, noAnswer, undo, std::forward<Body>(body));
}

// Runs `body` as one call of an exported function; `noAnswer` is what the call
// returns when it meets a fault in return mode.
template <typename Result, typename Body>
Result atBoundary(Result noAnswer, Body&& body, bool locks = true) {
    return atBoundaryUndoing(noAnswer, NoUndo(), std::forward<Body>(body), locks);
}

// The same for an entry point that keeps no state and takes no lock.
template <typename Result, typename Body> Result atStatelessBoundary(Result noAnswer, Body&& body) {
    return atBoundary(noAnswer, std::forward<Body>(body), false);
}

// The same for an entry point whose reports are its own failures (the
// characteristics query): a report kept when it returns `noAnswer` is the
// call's fault, as a fault() would be, but for the call's going on.
template <typename Result, typename Body> Result atReportingBoundary(Result noAnswer, Body&& body) {
    return atEntryPoint(EntryPoint{true, true, true}, noAnswer, NoUndo(), std::forward<Body>(body));
}

// The same for an entry point that reads the kept message: no lock, and the
// message stays as the call before left it.
template <typename Result, typename Body>
Result atKeptMessageBoundary(Result noAnswer, Body&& body) {
    return atEntryPoint(EntryPoint{false, false}, noAnswer, NoUndo(), std::forward<Body>(body));
}

// The same for a function without a result: one that returns has answered.
template <typename Body> void atBoundary(Body&& body) {
    atBoundary(0, [&] {
        std::forward<Body>(body)();
        return 1;
    });
}

} // namespace kesinfo

#endif // KESINFO_BOUNDARY_H
