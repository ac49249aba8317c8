// Placeholder: replaced by the sensor work.
#include "kesinfo.h"
#include "kesinfo_internal.h"
extern "C" int rdsensorinfo(int, int, const char*, void*) {
    return -1;
}
extern "C" void parseline(const char*, char*, char*) {}
namespace kesinfo {
void resetSensorInfoState() {}
} // namespace kesinfo
