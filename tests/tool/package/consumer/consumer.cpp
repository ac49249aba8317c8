// Uses the installed package's C interface and the catalogue's C++ steps
// (whose header needs pugixml, found through the package) on the installed
// sample data, which the package names.
#include <cstdio>
#include <cstdlib>

#include "kesinfo.h"
#include "kesinfo_catalogue.hpp"

int main() {
    setenv("KESDATAROOT", KESINFO_DATA_DIR, 1);
    productInfo_str* info = allocateProductInfo();
    if (!findProductInfo("chl_ocx", sensorName2SensorId("MODISA"), info)) {
        std::fprintf(stderr, "chl_ocx not found for MODISA\n");
        return 1;
    }
    std::printf("%s %s\n", getProductNameFull(info), info->units);
    freeProductInfo(info);

    int entries = 0;
    findFirstAlgorithmHeader();
    do
        ++entries;
    while (findNextAlgorithmHeader());
    std::printf("%d entries\n", entries);
    return 0;
}
