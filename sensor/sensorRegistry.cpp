// Placeholder: replaced by the sensor work.
#include "kesinfo.h"
extern "C" {
const char* sensorId2SensorName(int) {
    return nullptr;
}
const char* sensorId2InstrumentName(int) {
    return nullptr;
}
const char* sensorId2PlatformName(int) {
    return nullptr;
}
const char* sensorId2SensorDir(int) {
    return nullptr;
}
int sensorId2SubsensorId(int) {
    return -1;
}
const char* subsensorId2SubsensorDir(int) {
    return nullptr;
}
int sensorName2SensorId(const char*) {
    return -1;
}
int instrumentPlatform2SensorId(const char*, const char*) {
    return -1;
}
const char* instrumentPlatform2SensorName(const char*, const char*) {
    return nullptr;
}
}
