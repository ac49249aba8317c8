// Runs a function in a forked child with its standard output and standard
// error captured, for the paths that print a message and end the process.
#ifndef KESINFO_TESTS_CHILD_PROCESS_H
#define KESINFO_TESTS_CHILD_PROCESS_H

#include <functional>
#include <string>

struct ChildResult {
    int status = -1; // exit status; 128 + signal number when killed by a signal
    std::string out; // everything written to standard output
    std::string err; // everything written to standard error
};

// Runs `body` in a child process. A body that returns ends the child with
// status 0. Faults of the library end it with their own status; the child
// leaves through _exit, so the parent's atexit handlers never run twice.
// With a timeout, a child still running after that many seconds is killed by
// SIGALRM (status 128 + 14), so that a call that hangs fails the test.
ChildResult runInChild(const std::function<void()>& body, unsigned timeoutSeconds = 0);

#endif // KESINFO_TESTS_CHILD_PROCESS_H
