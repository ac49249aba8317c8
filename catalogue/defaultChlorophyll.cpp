// The default chlorophyll product of each sensor: the name that "chl_ocx"
// stands for in a lookup.
#include <cstddef>

#include "catalogueTables.h"

namespace kesinfo {

// The search name that "chl_ocx" stands for, by sensor id; null where the
// sensor has no default chlorophyll product, and for every id past the table.
const char* defaultChlorophyllName(int sensorId) {
    constexpr const char* oc4 = "chl_oc4";
    constexpr const char* oc3 = "chl_oc3";
    constexpr const char* oc2 = "chl_oc2";
    static const char* const byId[] = {
        oc4,     // 0 SeaWiFS
        oc4,     // 1 MOS
        oc4,     // 2 OCTS
        nullptr, // 3 AVHRR
        oc3,     // 4 OSMI
        oc3,     // 5 CZCS
        oc3,     // 6 MODIST
        oc3,     // 7 MODISA
        oc4,     // 8 OCM1
        oc4,     // 9 OCM2
        oc4,     // 10 MERIS
        oc3,     // 11 VIIRSN
        oc3,     // 12 OCRVC
        oc4,     // 13 HICO
        oc3,     // 14 GOCI
        oc3,     // 15 OLIL8
        nullptr, // 16 Aquarius
        oc4,     // 17 OCIA
        oc4,     // 18 AVIRIS
        oc4,     // 19 PRISM
        oc4,     // 20 OLCIS3A
        oc3,     // 21 SGLI
        nullptr, // 22 MSIS2A
        oc2,     // 23 L5TM
        oc2,     // 24 L7ETMP
        oc3,     // 25 VIIRSJ1
        nullptr, // 26 MSIS2B
        oc4,     // 27 HAWKEYE
        oc2,     // 28 MISR
        oc4,     // 29 OLCIS3B
        oc4,     // 30 OCI
        nullptr, // 31 OCIS
        nullptr, // 32 VIIRSJ2
        oc3,     // 33 OLIL9
    };
    if (sensorId < 0 || static_cast<std::size_t>(sensorId) >= sizeof byId / sizeof byId[0])
        return nullptr;
    return byId[sensorId];
}

} // namespace kesinfo
