// kesinfoReload and kesinfoSetDataRoot: every subsystem forgets what it read
// from the data root, so that the next call reads it (or the root chosen) anew.
#include "boundary.h"
#include "dataRoot.h"
#include "kesinfo.h"
#include "kesinfo_internal.h"

namespace {
void forgetDataRootReads() {
    kesinfo::resetCatalogueState();
    kesinfo::resetSensorInfoState();
    kesinfo::forgetMetadataTables();
}
} // namespace

extern "C" void kesinfoReload(void) {
    kesinfo::atBoundary([] { forgetDataRootReads(); });
}

extern "C" int kesinfoSetDataRoot(const char* path) {
    return kesinfo::atBoundary(-1, [&] {
        kesinfo::chooseDataRoot(path);
        forgetDataRootReads();
        return 0;
    });
}
