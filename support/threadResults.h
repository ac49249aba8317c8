// The results that the library hands out in its own storage and rewrites on
// the next call: the full product name, the DOI and keyword answers and the
// metadata lists. Each thread has its own, so that a pointer a thread got
// stays valid until that thread's next such call, whatever other threads do.
#ifndef KESINFO_THREAD_RESULTS_H
#define KESINFO_THREAD_RESULTS_H

#include <array>
#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

namespace kesinfo {

// getProductNameFull's buffer, terminator included: longer names are cut.
constexpr std::size_t kNameFullSize = 512;

struct ThreadResults {
    char productNameFull[kNameFullSize] = "";
    std::string doi;
    std::string keywords;
    // The metadata lists handed out item by item: a suite's keywords, the DOI
    // table's data sets (five coordinates and the DOI each), its suites, and
    // the last DOI miss (the keys up to the missing one, the names there).
    std::vector<std::string> keywordList;
    std::vector<std::array<std::string, 6>> doiDataSets;
    std::vector<std::string> keywordSuites;
    std::vector<std::string> doiMissKeys;
    std::vector<std::string> doiMissNames;
    ThreadResults* next = nullptr; // the thread that asked before this one
};

// The calling thread's results, created at its first use. They are not
// released when the thread ends, since a pointer into them may have been
// handed on to another thread; every set stays reachable from one list, so
// that leak checkers see them as kept, not lost.
ThreadResults& threadResults();

// The calling thread's own T (value-initialised at its first use in the
// thread), for working storage that must outlive the thread's calls: like the
// results, never destroyed, neither when the thread ends nor at exit (exit runs
// the exiting thread's thread-local destructors before the atexit handlers,
// which may call the library), and reachable from one list per T. Each use
// names a T of its own, so that two uses never share storage. The first use in
// a thread allocates, so it belongs inside a call (a failure is then the call's
// out-of-memory fault).
template <typename T> T& perThread() {
    struct Kept {
        T value{};
        Kept* next = nullptr;
    };
    static std::atomic<Kept*> every{nullptr};
    thread_local Kept* mine = nullptr;
    if (mine == nullptr) {
        Kept* kept = new Kept;
        kept->next = every.load(std::memory_order_relaxed);
        while (!every.compare_exchange_weak(kept->next, kept, std::memory_order_release,
                                            std::memory_order_relaxed)) {
        }
        mine = kept;
    }
    return mine->value;
}

} // namespace kesinfo

#endif // KESINFO_THREAD_RESULTS_H
