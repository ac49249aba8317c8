// The metadata lookups as the library calls them inside; the exported
// functions in api/metadata.cpp are these, each through the boundary. Every
// answer is the calling thread's (threadResults.h) and stays valid until the
// same thread's next call that rewrites it.
#ifndef KESINFO_METADATA_LOOKUPS_H
#define KESINFO_METADATA_LOOKUPS_H

namespace kesinfo {

// getDOI.
const char* lookUpDOI(const char* platform, const char* sensor, const char* level,
                      const char* suite, const char* version);
// The data sets of the DOI table that the lookup answers, rebuilt for the
// thread; their number. Field 0 to 4 of a data set is its coordinate as the
// table names it, field 5 its DOI; null outside the last list built.
int doiDataSetCount();
const char* doiDataSetField(int index, int field);
// Where the DOI table lacks a question: the step of the first coordinate that
// it has no element for under those found before it (5 when it lacks none),
// -1 for a null argument met on the way. Kept for the thread: the keys of the
// steps up to that one, and the names there that a lookup can find.
int doiMissStep(const char* platform, const char* sensor, const char* level, const char* suite,
                const char* version);
const char* doiMissKey(int step);
int doiMissNameCount();
const char* doiMissName(int index);

// getGCMDKeywords.
const char* lookUpKeywords(const char* suite);
// The suite's keywords as a list kept for the thread; their number, or -1
// where getGCMDKeywords answers null (the list before is then kept).
int keywordCount(const char* suite);
const char* keywordAt(int index);
// The suites of the keyword table that the lookup answers, in table order,
// each once, kept for the thread; their number.
int keywordSuiteCount();
const char* keywordSuiteAt(int index);

} // namespace kesinfo

#endif // KESINFO_METADATA_LOOKUPS_H
