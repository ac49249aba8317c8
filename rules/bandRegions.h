// What a band is to a person: the spectral region of its centre, and the
// band nearest a wavelength among a sensor's centres and widths. The regions
// are bandRegions.def's; they are not the visible and infrared counts of the
// characteristics query, which keep their own limits (bands.h). No state, no
// I/O.
#ifndef KESINFO_BAND_REGIONS_H
#define KESINFO_BAND_REGIONS_H

namespace kesinfo {

enum BandRegion : int {
#define KESINFO_BAND_REGION(constant, name, from) kRegion##constant,
#include "bandRegions.def"
    kRegionCount
};

// The region of a centre wavelength in nm; NaN counts as UV, as every
// comparison with it fails.
int bandRegionOf(double centre);

// The name of region `region`; null outside 0..kRegionCount-1.
const char* bandRegionName(int region);

// The band nearest `wavelength` among `count` centres: the least absolute
// difference, ties to the lowest band, NaN centres never nearest. `within`
// tells whether the wavelength lies inside that band's width (|difference| at
// most half of widths[i]; a band without a width, 0 or not a positive number,
// holds none); `widths` may be null. -1, with nothing stored, when no centre
// is a number or for a NaN wavelength.
struct NearestBand {
    int band;        // from 0
    double distance; // nm, never negative
    bool within;
};
NearestBand nearestBand(const float* centres, const float* widths, int count, double wavelength);

} // namespace kesinfo

#endif // KESINFO_BAND_REGIONS_H
