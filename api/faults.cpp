// The exported fault modes.
//
// The three fault-mode functions are the boundary's own controls and pass it
// by: an entry through the boundary clears the thread's kept fault, which
// kesinfoLastFault() is there to read. They touch only the mode (atomic) and
// the calling thread's kept message, so they need no lock either.
#include "kesinfo.h"
#include "kesinfo_internal.h"

extern "C" {

int kesinfoSetFaultMode(int newMode) {
    return kesinfo::setFaultMode(newMode);
}

const char* kesinfoLastFault(void) {
    return kesinfo::lastFault();
}

void kesinfoClearFault(void) {
    kesinfo::clearFault();
}

} // extern "C"
