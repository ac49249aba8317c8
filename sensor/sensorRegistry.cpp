// The sensor registry: the conversions between sensor ids, names, platforms
// and data directories, over the sensor table of the rules. Nothing here keeps
// state, reads a file or prints. The library's own lookups and the exported
// conversions (api/sensors.cpp) both use these definitions.
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "boundary.h"
#include "kesinfo_internal.h"
#include "sensorTable.h"

namespace kesinfo {

namespace {

// The ids whose names an alias also stands for.
constexpr int kModisAqua = 7;
constexpr int kModisTerra = 6;

} // namespace

const char* sensorNameOf(int sensorId) {
    const SensorRow* row = sensorRow(sensorId);
    return row != nullptr ? row->name : nullptr;
}

const char* instrumentNameOf(int sensorId) {
    const SensorRow* row = sensorRow(sensorId);
    return row != nullptr ? row->instrument : nullptr;
}

const char* platformNameOf(int sensorId) {
    const SensorRow* row = sensorRow(sensorId);
    return row != nullptr ? row->platform : nullptr;
}

const char* sensorDirOf(int sensorId) {
    const SensorRow* row = sensorRow(sensorId);
    return row != nullptr ? row->directory : nullptr;
}

int subsensorIdOf(int sensorId) {
    const SensorRow* row = sensorRow(sensorId);
    return row != nullptr ? row->subsensor : -1;
}

const char* subsensorDirOf(int subsensorId) {
    return subsensorDirectory(subsensorId);
}

int sensorIdOfName(const char* name) {
    if (name == nullptr)
        return -1;
    // A number outside the ids falls through to the name comparison, where it
    // matches nothing since no name or alias is a number.
    if (validInt(name)) {
        int id = std::atoi(name);
        if (sensorRow(id) != nullptr)
            return id;
    }
    if (strcasecmp(name, "hmodisa") == 0)
        return kModisAqua;
    if (strcasecmp(name, "hmodist") == 0)
        return kModisTerra;
    for (int id = 0; id < kSensorCount; ++id)
        if (strcasecmp(sensorRow(id)->name, name) == 0)
            return id;
    return -1;
}

int sensorsOfAlias(const char* name, int* ids, int capacity) {
    if (capacity < 0 || (capacity > 0 && refusedNull(ids, "kesinfoSensorsOfAlias", "ids")))
        return -1;
    if (name == nullptr)
        return 0;
    int found = 0;
    auto add = [&](int id) {
        if (found < capacity)
            ids[found] = id;
        ++found;
    };
    int registered = sensorIdOfName(name);
    if (registered >= 0) {
        add(registered);
        return found;
    }
    for (int id = 0; id < kSensorCount; ++id)
        if (sensorHasAlias(id, name))
            add(id);
    return found;
}

int sensorIdOfInstrumentPlatform(const char* instrument, const char* platform) {
    if (instrument == nullptr || platform == nullptr)
        return -1;
    // The instrument must match whole; the platform text need only contain
    // the row's platform name.
    for (int id = 0; id < kSensorCount; ++id) {
        const SensorRow* row = sensorRow(id);
        if (strcasecmp(row->instrument, instrument) == 0 &&
            strcasestr(platform, row->platform) != nullptr)
            return id;
    }
    return -1;
}

} // namespace kesinfo
