// Suggestions for near misses.
#include "suggest.h"

#include <algorithm>
#include <cctype>

namespace kesinfo_tool {

namespace {

char folded(char c) {
    // tolower takes only unsigned char values or EOF, so a negative char must be cast first.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool equalFolded(const std::string& a, const std::string& b) {
    // The sizes are compared first because this form of std::equal would otherwise read past the
    // end of a shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return folded(x) == folded(y);
           });
}

bool startsFolded(const std::string& text, const std::string& start) {
    return start.size() <= text.size() && equalFolded(text.substr(0, start.size()), start);
}

} // namespace

std::size_t editDistance(const std::string& a, const std::string& b) {
    // One row of the dynamic programme at a time.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    // After pass i, row[j] is the distance from the first i characters of a to the first j of b.
    // For "cat" and "cart" the last row is 3 2 1 1 1, so the result is 1.
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // Keeps the previous row's value before it is overwritten; it becomes the diagonal for
            // the next j.
            std::size_t above = row[j];
            std::size_t substitution = diagonal + (folded(a[i - 1]) == folded(b[j - 1]) ? 0 : 1);
            row[j] = std::min({above + 1, row[j - 1] + 1, substitution});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::vector<std::string> nearestWords(const std::string& word,
                                      const std::vector<std::string>& candidates,
                                      std::size_t limit) {
    std::vector<std::string> found;
    // Appends accepted candidates, skipping duplicates, and tells whether any were found, so that
    // a looser test runs only when the stricter one found none.
    auto collect = [&](auto accept) {
        for (const std::string& candidate : candidates)
            if (found.size() < limit && accept(candidate) &&
                std::find(found.begin(), found.end(), candidate) == found.end())
                found.push_back(candidate);
        return !found.empty();
    };
    // Without this, the one-edit minimum below would match one-character candidates.
    if (word.empty())
        return found;
    if (collect([&](const std::string& c) { return equalFolded(c, word); }))
        return found;
    if (word.size() >= 2 && collect([&](const std::string& c) { return startsFolded(c, word); }))
        return found;
    // Starts at the largest distance allowed, 3 for an eight-letter word, and drops to the nearest
    // candidate's. Only candidates tied at that distance are then collected; if all lie beyond the
    // limit, none are.
    std::size_t best = std::max<std::size_t>(1, (word.size() + 1) / 3);
    for (const std::string& candidate : candidates)
        best = std::min(best, editDistance(word, candidate));
    collect([&](const std::string& c) { return editDistance(word, c) <= best; });
    return found;
}

std::string didYouMean(const std::vector<std::string>& suggestions, bool quote) {
    if (suggestions.empty())
        return {};
    std::string text = "; did you mean ";
    for (std::size_t i = 0; i < suggestions.size(); ++i) {
        // The last of several gets " or ", so two suggestions read "a or b" with no comma.
        if (i > 0)
            text += i + 1 == suggestions.size() ? " or " : ", ";
        text += quote ? "\"" + suggestions[i] + "\"" : suggestions[i];
    }
    return text + "?";
}

} // namespace kesinfo_tool
