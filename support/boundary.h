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

// A call through the boundary, from entry to exit. A call from outside takes
// the library-wide lock for its whole length (calls the library makes to
// itself find it taken by their thread and do not take it again), so that
// every call from outside is atomic; it is released before a fault is settled,
// and so before exit(1). The stateless entry points (the sensor registry's
// conversions) take no lock.
class Entry {
  public:
    explicit Entry(bool locks = true);
    ~Entry() { leave(); }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    // True for a call from outside the library.
    bool outermost() const { return outermost_; }
    // Leaves the call early (before a fault is settled); idempotent.
    void leave();

  private:
    bool outermost_;
    bool inside_ = true;
    bool locked_ = false;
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

// atBoundary, with `undo` run when the call meets a fault, as an OnFault over
// the body would run it, but without its two checks per call at the outermost
// level, which catches the fault anyway.
template <typename Result, typename Undo, typename Body>
Result atBoundaryUndoing(Result noAnswer, Undo undo, Body&& body, bool locks = true) {
    Entry entry(locks);
    if (!entry.outermost()) {
        if constexpr (std::is_same_v<Undo, NoUndo>) {
            return std::forward<Body>(body)();
        } else {
            OnFault<Undo> undoOnFault(undo);
            return std::forward<Body>(body)();
        }
    }
    try {
        return std::forward<Body>(body)();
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

// The same for a function without a result.
template <typename Body> void atBoundary(Body&& body) {
    atBoundary(0, [&] {
        std::forward<Body>(body)();
        return 0;
    });
}

} // namespace kesinfo

#endif // KESINFO_BOUNDARY_H
