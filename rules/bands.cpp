// The band rules that the characteristics loader and the check share.
#include "bands.h"

#include <cmath>

namespace kesinfo {

// A plain conversion would be undefined beyond the int range and for NaN.
int roundedWavelength(float wavelength) {
    float rounded = std::roundf(wavelength);
    if (std::isnan(rounded))
        return 0;
    if (rounded >= 2147483648.0f)
        return 2147483647;
    if (rounded < -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<int>(rounded);
}

int bandForKey(int n, int limit, int atWavelength) {
    int band = n >= 1 && n <= limit ? n - 1 : limit;
    if (atWavelength >= 0 && atWavelength < band)
        band = atWavelength;
    return band < limit ? band : -1;
}

BandSplit splitBands(const int* iwave, int total) {
    int infraredFrom = 0;
    while (infraredFrom < total && iwave[infraredFrom] <= kInfraredAbove)
        ++infraredFrom;
    int visible = 0;
    while (visible < infraredFrom && iwave[visible] <= kVisibleUpTo)
        ++visible;
    return {infraredFrom, total - infraredFrom, visible};
}

} // namespace kesinfo
