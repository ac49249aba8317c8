// The bands that the Lambda lines of a characteristics file have named so far,
// for the file's check. Only the bands named are kept: a file may count
// millions of bands and name a few, so every question costs the bands named,
// never the band count. A band that no Lambda line has named lies at 0 nm.
// The bands are also indexed by their rounded wavelength, and the lowest band
// never named is kept, so that a key naming a band by wavelength costs a
// logarithm of the bands named: a file of every band named stays linear.
// Private to the check of the characteristics; shared with its tests.
#ifndef KESINFO_LAMBDA_BANDS_H
#define KESINFO_LAMBDA_BANDS_H

#include <cstddef>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "bands.h"
#include "checkSupport.h"

namespace kesinfo {

class LambdaBands {
  public:
    struct Band {
        float fwave = 0.0f;
        int iwave = 0; // rounded as the loader rounds it
        int line = 0;  // of its latest Lambda line
        Place place;
    };

    void clear() {
        named_.clear();
        byWave_.clear();
        firstUnnamed_ = 0;
    }

    // A Lambda line names the band (from 0), or names it again.
    void name(int band, float fwave, int iwave, Place place) {
        auto [entry, added] = named_.try_emplace(band);
        if (!added)
            unindex(band, entry->second.iwave);
        entry->second = Band{fwave, iwave, place.line, place};
        byWave_[iwave].insert(band);
        // Bands are only ever added until clear(), so this only moves up.
        while (named_.count(firstUnnamed_) != 0)
            ++firstUnnamed_;
    }
    // The band's entry, or null when no Lambda line named it.
    const Band* find(int band) const {
        auto found = named_.find(band);
        return found == named_.end() ? nullptr : &found->second;
    }

    // The bands named, in band order.
    const std::map<int, Band>& named() const { return named_; }

    // The rounded wavelength of a band: 0 when no Lambda line named it.
    int iwave(int band) const {
        const Band* b = find(band);
        return b == nullptr ? 0 : b->iwave;
    }

    // The lowest band below `limit` whose rounded wavelength is n, or -1.
    int lowestAt(int n, int limit) const {
        int lowest = n == 0 ? firstUnnamed(limit) : -1;
        auto at = byWave_.find(n);
        if (at != byWave_.end() && *at->second.begin() < limit &&
            (lowest < 0 || *at->second.begin() < lowest))
            lowest = *at->second.begin();
        return lowest;
    }

    // The lowest band below `limit` whose number (from 1) or rounded
    // wavelength is n, or -1: the loader's rule (bands.h).
    int lowestFor(int n, int limit) const { return bandForKey(n, limit, lowestAt(n, limit)); }

    // The number of bands below `limit` that no Lambda line named; the first
    // `most` of them go to `first`.
    int unnamed(int limit, std::size_t most, std::vector<int>* first) const {
        first->clear();
        int count = limit;
        auto next = named_.begin();
        for (int band = 0; band < limit && first->size() < most; ++band) {
            while (next != named_.end() && next->first < band)
                ++next;
            if (next == named_.end() || next->first != band)
                first->push_back(band);
        }
        for (const auto& entry : named_) {
            if (entry.first >= limit)
                break;
            --count;
        }
        return count;
    }

  private:
    // The lowest band below `limit` that no Lambda line named, or -1.
    int firstUnnamed(int limit) const { return firstUnnamed_ < limit ? firstUnnamed_ : -1; }

    void unindex(int band, int iwave) {
        auto at = byWave_.find(iwave);
        at->second.erase(band);
        if (at->second.empty())
            byWave_.erase(at);
    }

    std::map<int, Band> named_;
    std::unordered_map<int, std::set<int>> byWave_; // rounded wavelength -> the bands named at it
    int firstUnnamed_ = 0;
};

} // namespace kesinfo

#endif // KESINFO_LAMBDA_BANDS_H
