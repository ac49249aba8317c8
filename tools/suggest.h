// Suggestions for near misses: the candidates that a mistyped word most
// likely meant, for sensor names, band wavelengths, subcommands and options.
#pragma once

#include <string>
#include <vector>

namespace kesinfo_tool {

// The edit distance (insertions, deletions, substitutions) between a and b,
// ignoring the case of ASCII letters.
std::size_t editDistance(const std::string& a, const std::string& b);

// What the word most likely meant, in the candidates' order: the candidates
// equal to it but for case; failing that, those it begins (at least two
// characters); failing that, those nearest by edit distance, when they are
// within about a third of the word's length ((length + 1) / 3 edits, at least
// one). At most `limit`.
std::vector<std::string> nearestWords(const std::string& word,
                                      const std::vector<std::string>& candidates,
                                      std::size_t limit = 5);

// "; did you mean a, b or c?" for the suggestions, quoted when `quote` is
// set; empty when there are none.
std::string didYouMean(const std::vector<std::string>& suggestions, bool quote = false);

} // namespace kesinfo_tool
