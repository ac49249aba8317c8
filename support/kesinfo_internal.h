// Internal helpers shared by the library's units. Not installed, not exported:
// tests and fuzzers reach them by linking the library's objects directly.
#ifndef KESINFO_INTERNAL_H
#define KESINFO_INTERNAL_H

#include <cstddef>

namespace kesinfo {

// Called by fault() after the message is printed and flushed, instead of going
// straight to exit(1). A hook may throw (fuzzers) or _exit (forked tests); if
// it returns, the process exits with `status` as usual.
using FaultHook = void (*)(int status);
void setFaultHook(FaultHook hook);

// The one "print the message and end the process" of the library: prints the
// message on standard output, flushes, runs the hook, then exit(1).
[[noreturn]] void fault(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Bounded snprintf into a fixed buffer. Returns false (with a cut,
// NUL-terminated result) when the text did not fit.
bool formatTo(char* buffer, std::size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// White space as isspace() classifies it in the C locale: blank, tab, line
// feed, vertical tab, form feed, carriage return. Spelled out so that a locale
// set by the calling program cannot change what the library trims or splits.
inline bool isCSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// strdup that never returns null: on exhaustion it reports and ends the process.
char* duplicate(const char* text);

// Forget the process-wide state so that the next call starts as in a fresh
// process: the loaded catalogue, and the remembered sensor of the
// characteristics query. Arrays already handed out stay valid.
void resetCatalogueState();
void resetSensorInfoState();

} // namespace kesinfo

#endif // KESINFO_INTERNAL_H
