// The exported question about the kept message: its kind. The kind itself is
// decided at the boundary (support/boundary.h), from how each call ended.
#include "boundary.h"
#include "kesinfo.h"

extern "C" {

int kesinfoLastFaultKind(void) {
    return kesinfo::atKeptMessageBoundary(KESINFO_KEPT_NONE, [] { return kesinfo::keptKind(); });
}

} // extern "C"
