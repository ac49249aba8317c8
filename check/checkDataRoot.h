// The check of a whole data root, as the exported check functions run it.
#ifndef KESINFO_CHECK_DATA_ROOT_H
#define KESINFO_CHECK_DATA_ROOT_H

#include <cstddef>

#include "kesinfo_check.h"

namespace kesinfo {

// Checks `root` and hands every finding to `fn` (may be null) in order; the
// number of errors, or -1 when `root` is null or not a directory or the check
// cannot run to its end. `function` names the exported caller in the fault
// kept for a null `root`.
int checkDataRoot(const char* function, const char* root, kesinfoUnitsFn units, void* unitsUser,
                  kesinfoFindingFn fn, void* user);

// For tests: the most that one read of a characteristics file takes (0 for
// the usual block), so that the check is seen to find the same whatever the
// reads' boundaries.
void setCharacteristicsReadSize(std::size_t bytes);

} // namespace kesinfo

#endif // KESINFO_CHECK_DATA_ROOT_H
