// The exported functions of the sensor characteristics: the query, the line
// splitter, the per-band constant names, the file that a query reads, where
// each data file lies, and the bands as people know them (names, widths,
// regions, the nearest band).
#include "bandConstants.h"
#include "bandRegions.h"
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

const char* kesinfoRegionName(int region) {
    return atStatelessBoundary<const char*>(nullptr,
                                            [&] { return kesinfo::bandRegionName(region); });
}

// The band questions load the sensor as rdsensorinfo does, so their reports
// are their faults as its are.
int kesinfoSensorBand(int sensorId, int flags, int number, kesinfoBand* band) {
    return atReportingBoundary(
        -1, [&] { return kesinfo::sensorBandOf(sensorId, flags, number, band); });
}

int kesinfoBandOfName(int sensorId, int flags, const char* name, kesinfoBand* band) {
    return atReportingBoundary(-1,
                               [&] { return kesinfo::bandOfNameOf(sensorId, flags, name, band); });
}

int kesinfoNearestBand(int sensorId, int flags, double wavelength, kesinfoBand* band,
                       double* distance, int* within) {
    return atReportingBoundary(-1, [&] {
        return kesinfo::nearestBandOf(sensorId, flags, wavelength, band, distance, within);
    });
}

const char* kesinfoDataFile(int file, int sensorId, int flags) {
    return atBoundary<const char*>(nullptr,
                                   [&] { return kesinfo::dataFileOf(file, sensorId, flags); });
}

} // extern "C"
