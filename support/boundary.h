// The one boundary between the library and its callers. Every exported
// function runs its body through atBoundary(), which catches whatever the
// inside throws, so that nothing ever unwinds into a C caller, and decides
// what a fault becomes: in exit mode the message on its stream and exit(1), in
// return mode the call's "no answer" value with the message kept for
// kesinfoLastFault().
//
// A per-thread depth tells a call from outside (depth 0 on entry) from a call
// that the library makes to one of its own entry points (allocateMemory, which
// stays interposable, is the one it makes): only the outermost level clears
// the kept fault and catches; inner levels let a fault travel on to it.
// Library-wide work that belongs to a call from outside (a lock, argument
// checks) belongs in Entry, at the outermost level.
#ifndef KESINFO_BOUNDARY_H
#define KESINFO_BOUNDARY_H

#include <cstddef>
#include <cxxabi.h>
#include <exception>
#include <new>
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

// A call through the boundary, from entry to exit.
class Entry {
  public:
    Entry();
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
};

// Keeps the message for what a body threw that was not a fault.
void keepOutOfMemory();
void keepUnexpected(const char* what);

// Runs `body` as one call of an exported function; `noAnswer` is what the call
// returns when it meets a fault in return mode.
template <typename Result, typename Body> Result atBoundary(Result noAnswer, Body&& body) {
    Entry entry;
    if (!entry.outermost())
        return std::forward<Body>(body)();
    try {
        return std::forward<Body>(body)();
    } catch (const FaultRaised&) {
    } catch (const std::bad_alloc&) {
        keepOutOfMemory();
    } catch (const std::exception& e) {
        keepUnexpected(e.what());
    } catch (abi::__forced_unwind&) {
        throw; // thread cancellation must go on unwinding
    } catch (...) {
        keepUnexpected("unknown exception");
    }
    entry.leave();
    settleFault();
    return noAnswer;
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
