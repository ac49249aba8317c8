// The version of the library that is loaded, which may differ from the one
// whose header a caller was compiled against.
#include "boundary.h"
#include "kesinfo.h"

extern "C" const char* kesinfoVersion(void) {
    return kesinfo::atBoundary<const char*>(nullptr, [] { return KESINFO_VERSION_STRING; });
}
