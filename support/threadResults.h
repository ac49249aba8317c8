// The results that the library hands out in its own storage and rewrites on
// the next call: the full product name, the DOI and keyword answers and the
// metadata lists. Each thread has its own, so that a pointer a thread got
// stays valid until that thread's next such call, whatever other threads do.
#ifndef KESINFO_THREAD_RESULTS_H
#define KESINFO_THREAD_RESULTS_H

#include <array>
#include <string>
#include <vector>

namespace kesinfo {

struct ThreadResults {
    char productNameFull[512] = "";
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

} // namespace kesinfo

#endif // KESINFO_THREAD_RESULTS_H
