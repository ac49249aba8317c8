// The sensors that the library knows, one row per sensor id: the identity
// that the registry converts between, the directories that the
// characteristics file is searched in, and the product that "chl_ocx" stands
// for, and the names people use for the sensor or its platform. Constant
// data; no state, no I/O.
#ifndef KESINFO_SENSOR_TABLE_H
#define KESINFO_SENSOR_TABLE_H

namespace kesinfo {

inline constexpr int kSensorCount = 37;
inline constexpr int kSubsensorCount = 13;

struct SensorRow {
    const char* name;
    const char* instrument;
    const char* platform;
    const char* directory;
    int subsensor;                  // -1 for none
    const char* defaultChlorophyll; // null for none
    // The names people use for the sensor or its platform ("SNPP", "S3A",
    // "Aqua"), separated by commas; null for none. A platform that carries
    // several of the registry's sensors is an alias of each of them.
    const char* aliases;
};

// The row of a sensor id, or null outside 0..kSensorCount-1. Rows are in id
// order, and the searches by name scan them from id 0 upward and take the
// first match, so the order is part of the interface.
const SensorRow* sensorRow(int sensorId);

// The directory of a subsensor id, or null outside 0..kSubsensorCount-1.
const char* subsensorDirectory(int subsensorId);

// Whether `name` is one of the sensor's aliases, case ignored; false for an
// id outside the table and for null.
bool sensorHasAlias(int sensorId, const char* name);

// The search name that "chl_ocx" stands for with this sensor: "chl_oc4",
// "chl_oc3" or "chl_oc2"; null where the sensor has none, and for every id
// outside the table.
const char* defaultChlorophyllName(int sensorId);

} // namespace kesinfo

#endif // KESINFO_SENSOR_TABLE_H
