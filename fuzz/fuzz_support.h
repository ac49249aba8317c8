// The harness that every fuzz target shares: a fault hook that turns the
// library's "print and end the process" into an exception, a quiet standard
// output, and one temporary data root that the inputs are written into.
#ifndef KESINFO_FUZZ_SUPPORT_H
#define KESINFO_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Thrown by the fault hook: the library reported a fault, which is one of the
// outcomes its contract allows.
struct Fault {
    int status;
};

// Sets the throwing fault hook, sends standard output to /dev/null, creates
// the data root (removed at exit) and points KESDATAROOT at it. Called once,
// from LLVMFuzzerInitialize.
void initialise();

// Puts `flag` in front of the command line's own libFuzzer flags, which
// therefore still override it. Called from LLVMFuzzerInitialize, which runs
// before libFuzzer reads its flags.
void addDefaultFlag(int* argc, char*** argv, const char* flag);

// Writes `content` to `relative` below the data root, creating directories.
void writeFile(const std::string& relative, const std::string& content);
void writeFile(const std::string& relative, const std::uint8_t* data, std::size_t size);

// Runs `body`; a fault reported by the library ends it early. Returns false
// when a fault ended it.
template <class Body> bool guarded(Body&& body) {
    try {
        body();
        return true;
    } catch (const Fault&) {
        return false;
    }
}

// Reports a broken property of the library's answer and aborts, so that
// libFuzzer keeps the input as a crash.
[[noreturn]] void violated(const char* what);

// Reads every byte of [data, data + size), so that AddressSanitizer reports a
// block shorter than the size the library promised.
void touch(const void* data, std::size_t size);

} // namespace fuzz

#endif // KESINFO_FUZZ_SUPPORT_H
