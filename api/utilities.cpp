// The exported general utilities, the verbosity flag and the version.
//
// allocateMemory and want_verbose stay preemptible (cmake/kesinfo.dynamic): a
// program may replace the allocator, and shares the flag with the library.
// The library calls allocateMemory by this exported name (kesinfo::allocate),
// so that a replacement is used; from inside a call, a refused allocation
// travels on to the outermost boundary, so the library never sees null from
// it.
#include <cstddef>

#include "boundary.h"
#include "kesinfo.h"
#include "kesinfo_internal.h"
#include "kesinfo_utilities.h"

using kesinfo::atBoundary;
using kesinfo::refusedNull;

int want_verbose = 0;

extern "C" {

void* allocateMemory(size_t size, const char* what) {
    return atBoundary<void*>(nullptr, [&] { return kesinfo::allocateCleared(size, what); });
}

char* trimBlanks(char* str) {
    return atBoundary<char*>(nullptr, [&] {
        return refusedNull(str, "trimBlanks", "str") ? nullptr : kesinfo::trimInPlace(str);
    });
}

char* trimBlanksDup(const char* str) {
    return atBoundary<char*>(nullptr, [&] {
        return refusedNull(str, "trimBlanksDup", "str") ? nullptr : kesinfo::trimmedCopy(str);
    });
}

int isValidInt(const char* str) {
    return atBoundary(0, [&] {
        return !refusedNull(str, "isValidInt", "str") && kesinfo::validInt(str) ? 1 : 0;
    });
}

// The version of the library that is loaded, which may differ from the one
// whose header a caller was compiled against.
const char* kesinfoVersion(void) {
    return atBoundary<const char*>(nullptr, [] { return KESINFO_VERSION_STRING; });
}

} // extern "C"
