// Splitting the lines of a sensor characteristics file: the key and value of a
// line, and a band key into its name and band number. Private to the sensor
// characteristics unit; shared with its benchmark and tests.
#ifndef KESINFO_SENSOR_INFO_LINE_H
#define KESINFO_SENSOR_INFO_LINE_H

#include <string_view>

namespace kesinfo {

// The file's name in a sensor's directory, the directory of the evaluation
// tree below the data root (with its "/"), and the size of the loader's line buffer: fgets
// reads at most 79 characters at once, so a line of 78 characters and its line
// feed is the longest read whole.
inline constexpr const char* kCharacteristicsFileName = "kelvo_sensor_info.dat";
inline constexpr const char* kEvalTreeDirectory = "eval/";
inline constexpr int kLineBufferSize = 80;

// The rounded wavelengths, in nm, above which a band ends the run of
// non-infrared bands and at or below which it ends the run of visible ones.
inline constexpr int kInfraredAbove = 3000;
inline constexpr int kVisibleUpTo = 720;

// The greatest band count whose arrays the loader allocates; a greater one
// fails as an allocation failure.
int maxBandCount();

// The wavelength as the loader rounds it for "iwave": half away from zero, a
// value beyond the int range saturated, NaN as 0.
int roundedWavelength(float wavelength);

// The key and the value of a line, as views into the line itself. The value
// view ends where the value word ends, so number conversions may read it in
// place.
struct LineParts {
    std::string_view key;
    std::string_view value;
};

// Splits a line at its first "=": the key without the white space at its ends,
// the value as the single word after the "=". Both are empty for a line
// without "=".
LineParts splitLine(const char* line);

// Classifies one piece read from the file: false for a comment ("#" first), an
// empty line and a piece without "="; otherwise splits it into `parts`.
bool splitPiece(const char* piece, LineParts* parts);

// Splits "NAME(n)" into NAME and n when n is written as "%d" writes an int (no
// leading zeros, no plus sign, no blanks, "-" only before a non-zero value).
bool splitBandKey(std::string_view key, std::string_view* name, int* number);

} // namespace kesinfo

#endif // KESINFO_SENSOR_INFO_LINE_H
