// The region rule and the nearest-band rule that the band questions and the
// check share.
#include "bandRegions.h"

#include <cmath>

namespace kesinfo {

namespace {

struct Region {
    const char* name;
    double from;
};

constexpr Region kRegions[] = {
#define KESINFO_BAND_REGION(constant, name, from) {name, from},
#include "bandRegions.def"
};
static_assert(sizeof kRegions / sizeof kRegions[0] == kRegionCount, "one row per region");

} // namespace

int bandRegionOf(double centre) {
    int region = kRegionUV;
    for (int r = 1; r < kRegionCount; ++r)
        if (centre >= kRegions[r].from)
            region = r;
    return region;
}

const char* bandRegionName(int region) {
    return region >= 0 && region < kRegionCount ? kRegions[region].name : nullptr;
}

NearestBand nearestBand(const float* centres, const float* widths, int count, double wavelength) {
    NearestBand nearest{-1, 0.0, false};
    if (std::isnan(wavelength))
        return nearest;
    for (int i = 0; i < count; ++i) {
        double distance = std::fabs(wavelength - double{centres[i]});
        // Strictly less: an equal distance keeps the lower band.
        if (!std::isnan(distance) && (nearest.band < 0 || distance < nearest.distance))
            nearest = {i, distance, false};
    }
    if (nearest.band >= 0 && widths != nullptr) {
        double width = widths[nearest.band];
        nearest.within = width > 0 && nearest.distance <= width / 2;
    }
    return nearest;
}

} // namespace kesinfo
