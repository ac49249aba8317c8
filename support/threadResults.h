// The results that the library hands out in its own storage and rewrites on
// the next call: the full product name and the DOI and keyword answers. Each
// thread has its own, so that a pointer a thread got stays valid until that
// thread's next such call, whatever other threads do.
#ifndef KESINFO_THREAD_RESULTS_H
#define KESINFO_THREAD_RESULTS_H

#include <string>

namespace kesinfo {

struct ThreadResults {
    char productNameFull[512] = "";
    std::string doi;
    std::string keywords;
    ThreadResults* next = nullptr; // the thread that asked before this one
};

// The calling thread's results, created at its first use. They are not
// released when the thread ends, since a pointer into them may have been
// handed on to another thread; every set stays reachable from one list, so
// that leak checkers see them as kept, not lost.
ThreadResults& threadResults();

} // namespace kesinfo

#endif // KESINFO_THREAD_RESULTS_H
