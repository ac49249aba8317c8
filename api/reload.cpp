// kesinfoReload: every subsystem forgets what it read from the data root, so
// that the next call reads it anew.
#include "boundary.h"
#include "kesinfo.h"
#include "kesinfo_internal.h"

extern "C" void kesinfoReload(void) {
    kesinfo::atBoundary([] {
        kesinfo::resetCatalogueState();
        kesinfo::resetSensorInfoState();
        kesinfo::forgetMetadataTables();
    });
}
