/*
 * Forks a child that writes into two pipes and gathers its output and exit status in the parent.
 * The pipes are drained before the wait, since a child blocked on a full pipe would not exit. A
 * fault and a returning body leave through the same function, which flushes stdio because _exit
 * does not.
 */
#include "child_process.h"

#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kesinfo_internal.h"

namespace {

// In the child, a fault flushes and leaves at once: exit() would also run
// the leak checker and destructors of state that the parent still owns.
void exitChildAtFault(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
}

void readBoth(int outFd, int errFd, std::string& out, std::string& err) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    int open = 2;
    char buffer[4096];
    while (open > 0) {
        if (poll(fds, 2, -1) < 0)
            break;
        for (int i = 0; i < 2; ++i) {
            // A hang-up without data also leads to the read, which then gives 0 and closes that
            // end.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                // poll skips negative descriptors, so the slot stays paired with its sink.
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

} // namespace

ChildResult runInChild(const std::function<void()>& body, unsigned timeoutSeconds) {
    ChildResult result;
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0)
        return result;
    // Text still buffered here would be duplicated by fork and turn up in the captured output.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        close(outPipe[0]);
        close(outPipe[1]);
        close(errPipe[0]);
        close(errPipe[1]);
        kesinfo::setFaultHook(exitChildAtFault);
        if (timeoutSeconds > 0)
            alarm(timeoutSeconds);
        body();
        exitChildAtFault(0);
    }
    // While the parent holds a write end, its read sees no end of file.
    close(outPipe[1]);
    close(errPipe[1]);
    readBoth(outPipe[0], errPipe[0], result.out, result.err);
    int status = 0;
    waitpid(pid, &status, 0);
    // Only the low eight bits of an exit status arrive: 256 reads as 0.
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.status = 128 + WTERMSIG(status);
    return result;
}
