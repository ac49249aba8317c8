// The names a misspelt one most likely meant: an edit distance that ignores
// the case of ASCII letters, and the nearest of a list of candidates, in time
// linear in the candidates.
#ifndef KESINFO_SIMILAR_NAMES_H
#define KESINFO_SIMILAR_NAMES_H

#include <cstddef>
#include <string>
#include <vector>

namespace kesinfo {

// The edit distance (insertions, deletions, substitutions) between a and b,
// ignoring the case of ASCII letters.
std::size_t editDistance(const std::string& a, const std::string& b);

// What `word` most likely meant, in the candidates' order: the candidates
// equal to it but for case; failing that, those it begins (at least two
// characters); failing that, those nearest by edit distance, when they are
// within about a third of the word's length ((length + 1) / 3 edits, at least
// one). At most `limit`, each once.
std::vector<std::string> nearestNames(const std::string& word,
                                      const std::vector<std::string>& candidates,
                                      std::size_t limit);

} // namespace kesinfo

#endif // KESINFO_SIMILAR_NAMES_H
