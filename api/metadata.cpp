// The exported metadata functions: the DOI and science keyword lookups and
// the lists behind them, each the boundary over its internal function
// (metadata/metadataLookups.h). The item functions read only the calling
// thread's results, so they take no lock.
#include "boundary.h"
#include "kesinfo.h"
#include "metadataLookups.h"

using kesinfo::atBoundary;
using kesinfo::atStatelessBoundary;

extern "C" {

// Goes through the locking boundary, unlike the item functions below, because the lookup uses
// tables that all threads share and kesinfoReload forgets.
const char* getDOI(const char* platform, const char* sensor, const char* level, const char* suite,
                   const char* version) {
    return atBoundary<const char*>(
        nullptr, [&] { return kesinfo::lookUpDOI(platform, sensor, level, suite, version); });
}

const char* getGCMDKeywords(const char* suite) {
    return atBoundary<const char*>(nullptr, [&] { return kesinfo::lookUpKeywords(suite); });
}

// A fault gives -1, so it can't be mistaken for a suite with 0 keywords.
int kesinfoKeywordCount(const char* suite) {
    return atBoundary(-1, [&] { return kesinfo::keywordCount(suite); });
}

// Takes no suite: the index refers to the list this thread obtained last, so call
// kesinfoKeywordCount on the same thread first. Another thread's count does not change what is
// read here.
const char* kesinfoKeyword(int index) {
    return atStatelessBoundary<const char*>(nullptr, [&] { return kesinfo::keywordAt(index); });
}

int kesinfoKeywordSuiteCount(void) {
    return atBoundary(-1, [] { return kesinfo::keywordSuiteCount(); });
}

// Pairs with kesinfoKeywordSuiteCount in the same way, on the same thread.
const char* kesinfoKeywordSuite(int index) {
    return atStatelessBoundary<const char*>(nullptr,
                                            [&] { return kesinfo::keywordSuiteAt(index); });
}

int kesinfoDoiDataSetCount(void) {
    return atBoundary(-1, [] { return kesinfo::doiDataSetCount(); });
}

// Two indexes pick one text: the data set, then the field within it. Call kesinfoDoiDataSetCount
// on this thread beforehand.
const char* kesinfoDoiDataSet(int index, int field) {
    return atStatelessBoundary<const char*>(nullptr,
                                            [&] { return kesinfo::doiDataSetField(index, field); });
}

// Takes the same five arguments in the same order as getDOI, so a failed lookup can be repeated
// here unchanged to learn where it missed.
int kesinfoDoiMissStep(const char* platform, const char* sensor, const char* level,
                       const char* suite, const char* version) {
    return atBoundary(
        -1, [&] { return kesinfo::doiMissStep(platform, sensor, level, suite, version); });
}

const char* kesinfoDoiMissKey(int step) {
    return atStatelessBoundary<const char*>(nullptr, [&] { return kesinfo::doiMissKey(step); });
}

// Unlike the other counts this one takes no lock, as it only reads what the thread already holds;
// ask for the miss step first.
int kesinfoDoiMissNameCount(void) {
    return atStatelessBoundary(-1, [] { return kesinfo::doiMissNameCount(); });
}

const char* kesinfoDoiMissName(int index) {
    return atStatelessBoundary<const char*>(nullptr, [&] { return kesinfo::doiMissName(index); });
}

} // extern "C"
