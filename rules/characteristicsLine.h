// The lines of a sensor characteristics file as the loader reads them and the
// check replays them: the pieces that the line buffer takes, the key and the
// value of a line, and a band key's name and band number. No state, no I/O.
#ifndef KESINFO_CHARACTERISTICS_LINE_H
#define KESINFO_CHARACTERISTICS_LINE_H

#include <string_view>

#include "bandConstants.h"

namespace kesinfo {

// The size of the loader's line buffer: fgets reads at most 79 characters at
// once, so a line of 78 characters and its line feed is the longest read
// whole; a longer line is read as pieces, each handled as a line of its own.
inline constexpr int kLineBufferSize = 80;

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

#endif // KESINFO_CHARACTERISTICS_LINE_H
