// The bands of a characteristics file as the loader and the check both
// decide them: the rounding of a wavelength, the band that a per-band key's
// number denotes, the split into visible, other and infrared bands, and the
// greatest band count that is loaded. No state, no I/O.
#ifndef KESINFO_BANDS_H
#define KESINFO_BANDS_H

#include <cstddef>

#include "bandConstants.h"

namespace kesinfo {

// The rounded wavelengths, in nm, above which a band ends the run of
// non-infrared bands and at or below which it ends the run of visible ones.
inline constexpr int kInfraredAbove = 3000;
inline constexpr int kVisibleUpTo = 720;

// What one band takes in the loader's arrays: "Bindx" and "iwave" as int,
// "fwave" and every per-band constant as float.
inline constexpr std::size_t kBytesPerBand =
    2 * sizeof(int) + (1 + kBandConstantCount) * sizeof(float);

// A band count whose arrays would take more than this in all is refused as an
// allocation failure before anything is allocated: the kernel grants huge
// blocks lazily, so a corrupt count could otherwise exhaust the machine's
// memory while the arrays are filled.
inline constexpr std::size_t kMaxArrayBytes = std::size_t{256} << 20;

// The greatest band count whose arrays the loader allocates; a greater one
// fails as an allocation failure.
constexpr int maxBandCount() {
    return static_cast<int>(kMaxArrayBytes / kBytesPerBand);
}

// The wavelength as the loader rounds it for "iwave": half away from zero, a
// value beyond the int range saturated, NaN as 0.
int roundedWavelength(float wavelength);

// The band (from 0) that a per-band key "NAME(n)" denotes among the first
// `limit` bands: the lowest band k with k + 1 == n or with rounded wavelength
// n, given `atWavelength`, the lowest band whose rounded wavelength is n at
// the time the line is read (negative or `limit` and beyond for none). -1 when
// no band below `limit` qualifies.
int bandForKey(int n, int limit, int atWavelength);

// How `total` bands split: infrared from the first band above kInfraredAbove
// on, whatever the wavelengths after it; visible the leading run at or below
// kVisibleUpTo.
struct BandSplit {
    int beforeInfrared; // "Nbands"
    int infrared;       // "NbandsIR"
    int visible;        // "NbandsVIS"
};
BandSplit splitBands(const int* iwave, int total);

} // namespace kesinfo

#endif // KESINFO_BANDS_H
