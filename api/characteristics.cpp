// The exported functions of the sensor characteristics: the query, the line
// splitter, the per-band constant names, the file that a query reads and
// where each data file lies.
#include "bandConstants.h"
#include "boundary.h"
#include "kesinfo.h"
#include "kesinfo_internal.h"

using kesinfo::atBoundary;
using kesinfo::atReportingBoundary;
using kesinfo::atStatelessBoundary;

extern "C" {

int rdsensorinfo(int sensorId, int flags, const char* name, void* out) {
    return atReportingBoundary(
        -1, [&] { return kesinfo::sensorInfoQueryChecked(sensorId, flags, name, out); });
}

void parseline(const char* line, char* key, char* value) {
    atBoundary([&] { kesinfo::splitLineInto(line, key, value); });
}

int kesinfoBandConstantCount(void) {
    return atStatelessBoundary(0, [] { return static_cast<int>(kesinfo::kBandConstantCount); });
}

const char* kesinfoBandConstantName(int index) {
    return atStatelessBoundary<const char*>(nullptr,
                                            [&] { return kesinfo::bandConstantName(index); });
}

// Stateless: it reads the environment and the file system, never the
// library's loaded state, and its buffer is the calling thread's.
const char* kesinfoCharacteristicsFile(int sensorId, int flags) {
    return atStatelessBoundary<const char*>(
        nullptr, [&] { return kesinfo::characteristicsFileOf(sensorId, flags); });
}

const char* kesinfoDataFile(int file, int sensorId, int flags) {
    return atBoundary<const char*>(nullptr,
                                   [&] { return kesinfo::dataFileOf(file, sensorId, flags); });
}

} // extern "C"
