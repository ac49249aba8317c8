// The bands that the Lambda lines of a characteristics file have named so far,
// for the file's check. Only the bands named are kept: a file may count
// millions of bands and name a few, so every question costs the bands named,
// never the band count. A band that no Lambda line has named lies at 0 nm.
// Private to the check of the characteristics; shared with its tests.
#ifndef KESINFO_LAMBDA_BANDS_H
#define KESINFO_LAMBDA_BANDS_H

#include <cstddef>
#include <map>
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

    void clear() { named_.clear(); }

    // The band (from 0) a Lambda line names, made on its first.
    Band& name(int band) { return named_[band]; }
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
        int lowest = -1;
        if (n == 0)
            lowest = firstUnnamed(limit);
        for (const auto& [band, b] : named_) {
            if (band >= limit || (lowest >= 0 && band > lowest))
                break;
            if (b.iwave == n)
                return band;
        }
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
    int firstUnnamed(int limit) const {
        int band = 0;
        for (const auto& entry : named_) {
            if (entry.first != band)
                break;
            ++band;
        }
        return band < limit ? band : -1;
    }

    std::map<int, Band> named_;
};

} // namespace kesinfo

#endif // KESINFO_LAMBDA_BANDS_H
