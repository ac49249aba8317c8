// The keys and query names of a sensor characteristics file as a table for
// C++ code: the loader, the check of a data root, tests, benchmarks and
// fuzzers; the tool and the Python package ask kesinfoBandConstantName(). Holds
// no state and needs nothing from the library, so any target may include it.
#ifndef KESINFO_BAND_CONSTANTS_H
#define KESINFO_BAND_CONSTANTS_H

#include <cstddef>

namespace kesinfo {

// The key of the band count, and the stem of the wavelength keys
// "Lambda(n)", whose n is always the band number.
inline constexpr const char* kBandCountKey = "Nbands";
inline constexpr const char* kWavelengthKeyStem = "Lambda";

// The stems of the two keys that say what a band is called and how wide it
// is: "BandName(n)", the instrument's own name of band n (one word), and
// "FWHM(n)", its full width at half maximum in nm. Like "Lambda(n)", n is
// always the band number; neither is a per-band constant of the query.
inline constexpr const char* kBandNameKeyStem = "BandName";
inline constexpr const char* kBandWidthKeyStem = "FWHM";

// One per-band constant (see bandConstants.def): its file key is keyStem
// "(n)", which keyPattern spells as a printf format for one int.
struct BandConstant {
    const char* keyStem;
    const char* keyPattern;
    const char* queryName;
    float initial;
};

inline constexpr BandConstant kBandConstants[] = {
#define KESINFO_BAND_CONSTANT(array, keyStem, queryName, initial)                                  \
    {keyStem, keyStem "(%d)", queryName, initial},
#include "bandConstants.def"
};
inline constexpr std::size_t kBandConstantCount = sizeof kBandConstants / sizeof kBandConstants[0];

// The query name of per-band constant `index`, in the file's key order; null
// outside 0..kBandConstantCount-1.
inline const char* bandConstantName(int index) {
    return index >= 0 && static_cast<std::size_t>(index) < kBandConstantCount
               ? kBandConstants[index].queryName
               : nullptr;
}

} // namespace kesinfo

#endif // KESINFO_BAND_CONSTANTS_H
