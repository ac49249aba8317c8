// The exported conversions of the sensor registry. They keep no state and
// take no lock.
#include "boundary.h"
#include "kesinfo.h"
#include "kesinfo_internal.h"

using kesinfo::atStatelessBoundary;

extern "C" {

// Null is the fault value for the conversions that return text, so check it before using the
// result as a string.
const char* sensorId2SensorName(int sensorId) {
    return atStatelessBoundary<const char*>(nullptr,
                                            [&] { return kesinfo::sensorNameOf(sensorId); });
}

const char* sensorId2InstrumentName(int sensorId) {
    return atStatelessBoundary<const char*>(nullptr,
                                            [&] { return kesinfo::instrumentNameOf(sensorId); });
}

const char* sensorId2PlatformName(int sensorId) {
    return atStatelessBoundary<const char*>(nullptr,
                                            [&] { return kesinfo::platformNameOf(sensorId); });
}

const char* sensorId2SensorDir(int sensorId) {
    return atStatelessBoundary<const char*>(nullptr,
                                            [&] { return kesinfo::sensorDirOf(sensorId); });
}

// A fault gives -1, not 0.
int sensorId2SubsensorId(int sensorId) {
    return atStatelessBoundary(-1, [&] { return kesinfo::subsensorIdOf(sensorId); });
}

// Expects a subsensor id, as sensorId2SubsensorId returns it. Both kinds of id are plain int, so
// the compiler won't catch a sensor id passed by mistake.
const char* subsensorId2SubsensorDir(int id) {
    return atStatelessBoundary<const char*>(nullptr, [&] { return kesinfo::subsensorDirOf(id); });
}

// The fault value must be -1 because 0 is a real sensor id, that of SeaWiFS; test for a negative
// result, not for zero.
int sensorName2SensorId(const char* name) {
    return atStatelessBoundary(-1, [&] { return kesinfo::sensorIdOfName(name); });
}

int instrumentPlatform2SensorId(const char* instrument, const char* platform) {
    return atStatelessBoundary(
        -1, [&] { return kesinfo::sensorIdOfInstrumentPlatform(instrument, platform); });
}

// Joins two conversions under one boundary: the pair gives an id, and the id gives the name.
const char* instrumentPlatform2SensorName(const char* instrument, const char* platform) {
    return atStatelessBoundary<const char*>(nullptr, [&] {
        // The id is handed on unchecked, so sensorNameOf has to cope with whatever the first
        // lookup answers for an unknown pair.
        return kesinfo::sensorNameOf(kesinfo::sensorIdOfInstrumentPlatform(instrument, platform));
    });
}

int kesinfoSensorsOfAlias(const char* name, int* ids, int capacity) {
    return atStatelessBoundary(-1, [&] { return kesinfo::sensorsOfAlias(name, ids, capacity); });
}

} // extern "C"
