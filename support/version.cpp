// The version of the library that is loaded, which may differ from the one
// whose header a caller was compiled against.
#include "kesinfo.h"

extern "C" const char* kesinfoVersion(void) {
    return KESINFO_VERSION_STRING;
}
