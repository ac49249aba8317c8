// The nearest names to a misspelt product name. Catalogues run to a hundred
// thousand candidates, so each candidate costs one pass at most: the edit
// distance is skipped where the lengths alone rule the candidate out.
#include "similarNames.h"

#include <algorithm>
#include <cctype>

namespace kesinfo {

namespace {

char folded(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool equalFolded(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return folded(x) == folded(y);
           });
}

bool startsFolded(const std::string& text, const std::string& start) {
    return start.size() <= text.size() &&
           std::equal(start.begin(), start.end(), text.begin(),
                      [](char x, char y) { return folded(x) == folded(y); });
}

std::size_t lengthGap(const std::string& a, const std::string& b) {
    return a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
}

} // namespace

std::size_t editDistance(const std::string& a, const std::string& b) {
    // One row of the dynamic programme at a time.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t above = row[j];
            std::size_t substitution = diagonal + (folded(a[i - 1]) == folded(b[j - 1]) ? 0 : 1);
            row[j] = std::min({above + 1, row[j - 1] + 1, substitution});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::vector<std::string> nearestNames(const std::string& word,
                                      const std::vector<std::string>& candidates,
                                      std::size_t limit) {
    std::vector<std::string> found;
    // The found list never exceeds `limit`, so its own search stays short.
    auto collect = [&](auto accept) {
        for (const std::string& candidate : candidates) {
            if (found.size() >= limit)
                break;
            if (accept(candidate) &&
                std::find(found.begin(), found.end(), candidate) == found.end())
                found.push_back(candidate);
        }
        return !found.empty();
    };
    if (word.empty() || limit == 0)
        return found;
    if (collect([&](const std::string& c) { return equalFolded(c, word); }))
        return found;
    if (word.size() >= 2 && collect([&](const std::string& c) { return startsFolded(c, word); }))
        return found;
    // The distance is at least the gap between the lengths: a candidate whose
    // gap reaches the best distance so far cannot lower it.
    std::size_t best = std::max<std::size_t>(1, (word.size() + 1) / 3);
    for (const std::string& candidate : candidates)
        if (lengthGap(word, candidate) < best)
            best = std::min(best, editDistance(word, candidate));
    collect([&](const std::string& c) {
        return lengthGap(word, c) <= best && editDistance(word, c) <= best;
    });
    return found;
}

} // namespace kesinfo
