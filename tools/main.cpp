// The kesinfo command: the tool's logic on the process's standard streams,
// and what becomes of an answer that cannot be written.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kesinfo_tool.h"

namespace {

// A closed standard output is held by /dev/null opened for reading, so that
// no file the tool or the library opens takes its place and every write to
// it fails, as it would have.
void holdClosedOutput() {
    if (fcntl(STDOUT_FILENO, F_GETFD) != -1 || errno != EBADF)
        return;
    int fd = open("/dev/null", O_RDONLY);
    if (fd >= 0 && fd != STDOUT_FILENO) {
        dup2(fd, STDOUT_FILENO);
        close(fd);
    }
}

// Whether standard output is a pipe whose reading end is gone.
bool readerGone(int error) {
    if (error == EPIPE)
        return true;
    struct stat st;
    if (fstat(STDOUT_FILENO, &st) != 0 || !S_ISFIFO(st.st_mode))
        return false;
    pollfd p{STDOUT_FILENO, POLLOUT, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLERR) != 0;
}

// A reader that went away (kesinfo ... | head -1) ends the tool quietly, as
// SIGPIPE would have, also when the caller ignores SIGPIPE; any other failed
// write (a full disk, a closed output) is a lost answer: status 1.
int finish(int status) {
    std::cout.flush();
    bool failed = !std::cout.good();
    errno = 0;
    failed = std::fflush(stdout) != 0 || std::ferror(stdout) || failed;
    int error = errno;
    if (!failed)
        return status;
    if (error == 0) {
        // The failure happened earlier; a fresh write tells its cause.
        std::clearerr(stdout);
        errno = 0;
        if (write(STDOUT_FILENO, "", 0) < 0)
            error = errno;
    }
    if (readerGone(error)) {
        std::signal(SIGPIPE, SIG_DFL);
        std::raise(SIGPIPE);
        return 1;
    }
    std::fprintf(stderr, "kesinfo: cannot write to standard output: %s\n",
                 std::strerror(error != 0 ? error : EIO));
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    holdClosedOutput();
    int status = 1;
    try {
        status = kesinfo_tool::run(argc, argv, std::cout, std::cerr);
    } catch (...) {
        // run() catches everything it can name; this is the last guard.
        std::fputs("kesinfo: unexpected failure\n", stderr);
        return 1;
    }
    return finish(status);
}
