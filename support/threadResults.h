// The results that the library hands out in its own storage and rewrites on
// the next call: the full product name, the DOI and keyword answers and the
// metadata lists. Each thread has its own, so that a pointer a thread got
// stays valid until that thread's next such call, whatever other threads do.
#ifndef KESINFO_THREAD_RESULTS_H
#define KESINFO_THREAD_RESULTS_H

#include <array>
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
};

// The calling thread's results, in its block (threadState.h): never released,
// since a pointer into them may have been handed on to another thread.
ThreadResults& threadResults();

} // namespace kesinfo

#endif // KESINFO_THREAD_RESULTS_H
