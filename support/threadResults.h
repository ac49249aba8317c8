// The results that the library hands out in its own storage and rewrites on
// the next call: the full product name, the DOI and keyword answers and the
// metadata lists. Each thread has its own, so that a pointer a thread got
// stays valid until that thread's next such call or until the thread ends,
// whatever other threads do: an ended thread's results are emptied and go to
// the next thread that starts (threadState.h).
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

    // Empty again, as a new thread's are, each member keeping its capacity.
    // A member added above belongs here too.
    void forget() {
        productNameFull[0] = '\0';
        doi.clear();
        keywords.clear();
        keywordList.clear();
        doiDataSets.clear();
        keywordSuites.clear();
        doiMissKeys.clear();
        doiMissNames.clear();
    }
};

// The calling thread's results, in its block (threadState.h).
ThreadResults& threadResults();

} // namespace kesinfo

#endif // KESINFO_THREAD_RESULTS_H
