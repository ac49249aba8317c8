// The nearest names to a misspelt product name. Catalogues run to a hundred
// thousand candidates and more, so each costs little: the edit distance is
// computed only as far as it can still matter.
#include "similarNames.h"

#include <algorithm>
#include <cctype>
#include <utility>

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

// The edit distance between a and b when it is at most `bound`, else
// bound + 1. One row of the dynamic programme at a time, in `row`; a row
// whose least value exceeds the bound ends it, since no later row is less.
std::size_t distanceWithin(const std::string& a, const std::string& b, std::size_t bound,
                           std::vector<std::size_t>* row) {
    if (lengthGap(a, b) > bound)
        return bound + 1;
    row->resize(b.size() + 1);
    std::size_t* cells = row->data();
    for (std::size_t j = 0; j <= b.size(); ++j)
        cells[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = cells[0];
        cells[0] = i;
        std::size_t least = i;
        char x = folded(a[i - 1]);
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t above = cells[j];
            std::size_t substitution = diagonal + (x == folded(b[j - 1]) ? 0 : 1);
            cells[j] = std::min({above + 1, cells[j - 1] + 1, substitution});
            diagonal = above;
            least = std::min(least, cells[j]);
        }
        if (least > bound)
            return bound + 1;
    }
    return std::min(cells[b.size()], bound + 1);
}

} // namespace

std::size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row;
    return distanceWithin(a, b, std::max(a.size(), b.size()), &row);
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
    // Only distances up to the best so far matter, and the distance is at
    // least the gap between the lengths. One pass keeps every candidate
    // within the best distance at its time, with its distance: the best can
    // only fall, so those within the final best are among them, in order.
    std::vector<std::size_t> row;
    std::size_t best = std::max<std::size_t>(1, (word.size() + 1) / 3);
    std::vector<std::pair<std::size_t, std::size_t>> near; // candidate, distance
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (lengthGap(word, candidates[i]) > best)
            continue;
        std::size_t distance = distanceWithin(word, candidates[i], best, &row);
        if (distance <= best) {
            best = distance;
            near.emplace_back(i, distance);
        }
    }
    for (const auto& [i, distance] : near) {
        if (found.size() >= limit)
            break;
        const std::string& candidate = candidates[i];
        if (distance <= best && std::find(found.begin(), found.end(), candidate) == found.end())
            found.push_back(candidate);
    }
    return found;
}

} // namespace kesinfo
