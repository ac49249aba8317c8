// The exported check of a data root.
#include "boundary.h"
#include "checkDataRoot.h"
#include "kesinfo_check.h"

using kesinfo::atBoundary;

extern "C" {

// Passes its own name for the check to know its caller by, and null for both units arguments. A
// negative result means the check was refused.
int kesinfoCheckDataRoot(const char* root, kesinfoFindingFn fn, void* user) {
    return atBoundary(-1, [&] {
        return kesinfo::checkDataRoot("kesinfoCheckDataRoot", root, nullptr, nullptr, fn, user);
    });
}

int kesinfoCheckDataRootWithUnits(const char* root, kesinfoUnitsFn units, void* unitsUser,
                                  kesinfoFindingFn fn, void* user) {
    // Same check, with the caller's units callback and its own user pointer, kept apart from fn's.
    return atBoundary(-1, [&] {
        return kesinfo::checkDataRoot("kesinfoCheckDataRootWithUnits", root, units, unitsUser, fn,
                                      user);
    });
}

} // extern "C"
