// The exported fault modes and the kept message. These run through the
// boundary's entry for calls that read the kept message: an ordinary entry
// clears it, which kesinfoLastFault() is there to read. They touch only the
// mode (atomic) and the calling thread's kept message, so they take no lock.
#include "boundary.h"
#include "dataFile.h"
#include "kesinfo.h"
#include "kesinfo_internal.h"

using kesinfo::atKeptMessageBoundary;

extern "C" {

int kesinfoSetFaultMode(int newMode) {
    return atKeptMessageBoundary(-1, [&] { return kesinfo::setFaultMode(newMode); });
}

const char* kesinfoLastFault(void) {
    return atKeptMessageBoundary<const char*>(nullptr, [] { return kesinfo::lastFault(); });
}

void kesinfoClearFault(void) {
    atKeptMessageBoundary(0, [] {
        kesinfo::clearFault();
        return 0;
    });
}

int kesinfoLastFaultKind(void) {
    return atKeptMessageBoundary(KESINFO_KEPT_NONE, [] { return kesinfo::keptKind(); });
}

int kesinfoLastOpenError(char* path, size_t size) {
    return atKeptMessageBoundary(0, [&] { return kesinfo::lastOpenFailure(path, size); });
}

} // extern "C"
