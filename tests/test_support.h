// Shared fixtures: temporary data roots written by the tests, a fault hook
// that throws, message normalising, and checks on results and heap use.
#ifndef KESINFO_TESTS_TEST_SUPPORT_H
#define KESINFO_TESTS_TEST_SUPPORT_H

#include <cstddef>
#include <functional>
#include <string>

// A fresh directory under the system's temporary directory, removed with its
// contents when the object goes. Its name holds a blank, as real paths may.
class TempDataRoot {
  public:
    TempDataRoot();
    ~TempDataRoot();
    TempDataRoot(const TempDataRoot&) = delete;
    TempDataRoot& operator=(const TempDataRoot&) = delete;

    const std::string& path() const { return path_; }
    // Writes `content` to `relative` below the root, creating directories.
    void write(const std::string& relative, const std::string& content) const;
    // Sets KESDATAROOT to this root.
    void activate() const;

  private:
    std::string path_;
};

// Thrown by throwAtFault, a fault hook that lets a call end early without
// ending the process.
struct FaultThrown {};
[[noreturn]] void throwAtFault(int status);

// The message with its "-E- <source>.cpp Line <n>: " head replaced by
// "-E- @: ", so that the rest compares byte for byte; other text unchanged.
std::string withoutLocation(const std::string& message);

// Expects `text` to be null when `expected` is, else to equal `expected`.
void expectText(const char* text, const char* expected);

// Runs `calls` twice and expects the heap in use to grow by at most 16 KiB
// over the second run (checked in plain builds; under LeakSanitizer the
// allocator statistics stay flat and the leak check runs at exit instead).
void expectHeapSteady(const std::function<void()>& calls);

#endif // KESINFO_TESTS_TEST_SUPPORT_H
