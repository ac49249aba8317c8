// The check of the sensor characteristics files: each file that the loader
// would open for a sensor of the registry, in the rules' order of search, read
// as the loader reads it (in pieces of at most 79 characters, split, keyed and
// banded by the rules that the loader follows), with a finding wherever a
// value is lost, cut, read twice or read from the wrong place. The
// wavelengths it finds go to the catalogue's check.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bandConstants.h"
#include "bands.h"
#include "characteristicsFile.h"
#include "characteristicsLine.h"
#include "checkDataRoot.h"
#include "checkSupport.h"
#include "dataFile.h"
#include "kesinfo.h"
#include "kesinfo_internal.h"
#include "lambdaBands.h"
#include "sensorTable.h"

namespace kesinfo {

namespace {

// The pieces that the loader's fgets reads, and the longest line read whole.
constexpr std::size_t kPieceSize = kLineBufferSize - 1;
constexpr std::size_t kLongestLine = kPieceSize - 1;
// The pieces of one long line that its finding describes one by one.
constexpr std::size_t kDescribedPieces = 200;

// The candidates of a sensor below the data root, in the loader's order.
std::vector<std::string> candidatesOf(int sensorId, int flags) {
    std::vector<std::string> candidates;
    char path[kCharacteristicsPathSize];
    for (int which = 0; which < characteristicsCandidateCount(sensorId); ++which)
        if (characteristicsCandidate(nullptr, sensorId, flags, which, path, sizeof path))
            candidates.emplace_back(path);
    return candidates;
}

std::string sensorLabel(int id) {
    return std::string(sensorRow(id)->name) + " (id " + std::to_string(id) + ")";
}

// The line of the value each (constant, band) holds, for the duplicates, in
// pages of consecutive bands made on first use: a file that sets every band
// is read in band order and touches its pages in turn, while one that counts
// millions of bands and sets a few holds a few pages.
class LineOfValue {
  public:
    // The line of the pair, 0 when none has been stored.
    int& at(std::size_t constant, int band) {
        std::size_t page = static_cast<std::size_t>(band) / kPageBands;
        if (page >= pages_.size())
            pages_.resize(page + 1);
        std::vector<int>& lines = pages_[page];
        if (lines.empty())
            lines.assign(kPageBands * kBandConstantCount, 0);
        return lines[(static_cast<std::size_t>(band) % kPageBands) * kBandConstantCount + constant];
    }

  private:
    static constexpr std::size_t kPageBands = 64;
    std::vector<std::vector<int>> pages_;
};

// The most a read of a characteristics file takes at once: the block's size,
// or less for tests, which hold the findings independent of where the reads
// end.
std::atomic<std::size_t> readSizeForTests{0};

std::size_t checkReadSize() {
    std::size_t size = readSizeForTests.load(std::memory_order_relaxed);
    return size == 0 ? std::size_t{1} << 16 : size;
}

// A characteristics file read in the pieces the loader's fgets takes (up to
// kPieceSize bytes, or up to and including a line feed), through one block
// of the file at a time: the check's memory does not grow with the file.
class PieceSource {
  public:
    explicit PieceSource(int fd) : fd_(fd) {}

    // True when no byte is left; false also after a read error (see failed()).
    bool atEnd() { return !fill(); }
    // The next byte, without taking it; -1 at the end.
    int peek() { return fill() ? static_cast<unsigned char>(block_[at_]) : -1; }
    // The next piece into `piece`, empty at the end.
    void next(std::string* piece) {
        piece->clear();
        while (piece->size() < kPieceSize && fill()) {
            std::size_t want = std::min(kPieceSize - piece->size(), size_ - at_);
            const char* start = block_ + at_;
            const void* newline = std::memchr(start, '\n', want);
            std::size_t take =
                newline != nullptr
                    ? static_cast<std::size_t>(static_cast<const char*>(newline) - start) + 1
                    : want;
            piece->append(start, take);
            at_ += take;
            if (newline != nullptr)
                return;
        }
    }
    // The errno of a read that failed, 0 when none did.
    int failed() const { return error_; }

  private:
    bool fill() {
        if (at_ < size_)
            return true;
        if (error_ != 0 || ended_)
            return false;
        for (;;) {
            ssize_t n = ::read(fd_, block_, std::min(sizeof block_, checkReadSize()));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                error_ = errno;
            else if (n == 0)
                ended_ = true;
            at_ = 0;
            size_ = n > 0 ? static_cast<std::size_t>(n) : 0;
            return n > 0;
        }
    }

    int fd_;
    char block_[1 << 16];
    std::size_t at_ = 0, size_ = 0;
    bool ended_ = false;
    int error_ = 0;
};

// What became of one piece.
enum class PieceUse { skipped, ignored, used };

// The loader's reading of one file, replayed.
class FileCheck {
  public:
    FileCheck(Findings& findings, std::string file) : findings_(findings), file_(std::move(file)) {}

    // Reads the whole text; the wavelengths of every band afterwards when
    // wanted, or none when the loader fails.
    std::vector<int> run(PieceSource& source, bool wantWavelengths);

  private:
    PieceUse piece(const std::string& text, Place place, LineParts* parts, bool* split);
    PieceUse beforeCount(const LineParts& parts, Place place);
    PieceUse bandValue(const LineParts& parts, Place place);
    PieceUse bandLabel(const LineParts& parts, bool isName, int n, Place place);
    void checkLabels(int total);
    bool number(const LineParts& parts, Place place, double* value);
    // The value of an Nbands line, as the loader reads it.
    int bandCount(const LineParts& parts, Place place);
    void unknownKey(std::string_view key, Place place);
    void noEquals(const std::string& piece, Place place);
    void finish();

    void warn(Place place, const char* code, std::string text) {
        findings_.warning(file_, place, std::string("sensor.") + code, std::move(text));
    }
    void fail(Place place, const char* code, std::string text) {
        findings_.error(file_, place, std::string("sensor.") + code, std::move(text));
    }

    Findings& findings_;
    std::string file_;
    bool counted_ = false; // past the first Nbands line
    bool failed_ = false;  // the count fails the load: the loader reads no further
    Place countPlace_;
    int bands_ = 0;          // the arrays' size: the first count
    int count_ = 0;          // the band count now
    LambdaBands lambdas_;    // the bands that Lambda lines named
    LineOfValue storedLine_; // (constant, band) -> line
    int nbandsLine_ = 0;
    std::string nearCount_; // names a line whose key looks like Nbands
    // Per-band keys that named no band, reported at the end, when it is known
    // whether a later Lambda line gives a band that wavelength.
    struct Unmatched {
        Place place;
        std::string key;
        int n;
        int limit;
    };
    std::vector<Unmatched> unmatched_;
    // The first BandName and FWHM line of each band (from 0), as the loader
    // keeps them.
    struct Label {
        Place place;
        std::string text; // the name, or the width's word
        double width = 0; // positive when the width is one
    };
    std::map<int, Label> names_;
    std::map<int, Label> widths_;
};

// The stems as views, their lengths counted once: every data line of a file
// is held against them.
constexpr std::string_view kConstantStems[] = {
#define KESINFO_BAND_CONSTANT(array, keyStem, queryName, initial) keyStem,
#include "bandConstants.def"
};
static_assert(sizeof kConstantStems / sizeof kConstantStems[0] == kBandConstantCount);

const BandConstant* findConstant(std::string_view stem, std::size_t* index) {
    if (stem.empty())
        return nullptr;
    // The first character and the length tell most stems apart before a
    // comparison of the texts.
    for (std::size_t i = 0; i < kBandConstantCount; ++i)
        if (stem[0] == kConstantStems[i][0] && stem == kConstantStems[i]) {
            *index = i;
            return &kBandConstants[i];
        }
    return nullptr;
}

bool isDataKey(std::string_view key) {
    std::string_view stem;
    int n;
    std::size_t index;
    return key == kBandCountKey || (splitBandKey(key, &stem, &n) &&
                                    (stem == kWavelengthKeyStem || stem == kBandNameKeyStem ||
                                     stem == kBandWidthKeyStem || findConstant(stem, &index)));
}

} // namespace

std::string likelyCharacteristicsKey(std::string_view key, EditDistanceFn distance) {
    // Blanks dropped and leading zeros of the number dropped: "F0 (3)", "F0(02)".
    std::string squeezed;
    for (char c : key)
        if (!isCSpace(c))
            squeezed += c;
    std::size_t open = squeezed.find('(');
    if (open != std::string::npos) {
        std::size_t digits = open + 1;
        while (digits + 1 < squeezed.size() && squeezed[digits] == '0' &&
               squeezed[digits + 1] >= '0' && squeezed[digits + 1] <= '9')
            squeezed.erase(digits, 1);
    }
    if (squeezed != key && isDataKey(squeezed))
        return squeezed;
    // A misspelt stem: "Lamda(3)", "nbands".
    std::string_view stem = squeezed;
    std::string number;
    if (open != std::string::npos) {
        stem = std::string_view(squeezed).substr(0, open);
        number = squeezed.substr(open);
    }
    std::string best;
    std::size_t bestDistance = 3;
    auto consider = [&](std::string_view candidate, bool withNumber) {
        if (withNumber != (open != std::string::npos))
            return;
        // Only a distance below the best so far and below both lengths counts.
        std::size_t below = std::min(bestDistance, std::min(stem.size(), candidate.size()));
        if (below == 0)
            return;
        std::size_t d = distance(stem, candidate, below - 1);
        if (d < bestDistance && !(d >= stem.size() || d >= candidate.size())) {
            bestDistance = d;
            best = std::string(candidate) + number;
        }
    };
    consider(kBandCountKey, false);
    consider(kWavelengthKeyStem, true);
    for (const BandConstant& constant : kBandConstants)
        consider(constant.keyStem, true);
    return best;
}

namespace {

std::string likelyKey(std::string_view key) {
    return likelyCharacteristicsKey(key, boundedEditDistance);
}

void FileCheck::unknownKey(std::string_view key, Place place) {
    std::string hint = likelyKey(key);
    if (key.empty())
        warn(place, "unknown-key", "a line with an empty key is ignored");
    else if (hint.empty())
        warn(place, "unknown-key", "unknown key " + quoted(key) + " is ignored");
    else
        // A key that is nearly a data key holds a value that the lookups never see.
        fail(place, "unknown-key",
             "unknown key " + quoted(key) + " is ignored; did you mean " + quoted(hint) + "?");
}

// A line without "=" is passed over; one that begins with a data key meant a
// value.
void FileCheck::noEquals(const std::string& piece, Place place) {
    if (piece.empty() || piece[0] == '#' || piece.find('=') != std::string::npos)
        return;
    std::string_view line = trimmedView(piece);
    std::string_view word = line.substr(0, std::min(line.find(' '), line.find('\t')));
    if (word.empty())
        return;
    std::string hint = isDataKey(word) ? std::string(word) : likelyKey(word);
    if (hint.empty())
        return;
    fail(place, "no-equals",
         "a line without \"=\" is passed over, so the value of " + quoted(hint) +
             " is lost: write " + quoted(hint + " = ..."));
}

bool FileCheck::number(const LineParts& parts, Place place, double* value) {
    std::string text(parts.value);
    bool outOfRange = false;
    if (!isWholeDecimal(text.c_str(), value, &outOfRange)) {
        fail(place, "bad-number",
             quoted(parts.key) + " has the value " + quoted(text) +
                 ", which is not a number wholly; it reads as " +
                 quoted(std::to_string(std::atof(text.c_str()))));
        return false;
    }
    if (outOfRange || (*value != 0 && floatOf(*value) == 0.0f)) {
        fail(place, "bad-number",
             quoted(parts.key) + " has the value " + quoted(text) +
                 ", which lies beyond the range of single precision; it reads as " +
                 quoted(std::to_string(floatOf(*value))));
        return false;
    }
    if (std::isfinite(*value) && std::fabs(*value) > FLT_MAX) {
        fail(place, "bad-number",
             quoted(parts.key) + " has the value " + quoted(text) +
                 ", which exceeds single precision; it reads as infinity");
        return false;
    }
    return true;
}

int FileCheck::bandCount(const LineParts& parts, Place place) {
    std::string text(parts.value);
    int count = std::atoi(text.c_str());
    int whole;
    if (!isWholeInteger(text.c_str(), &whole))
        fail(place, "bad-number",
             "Nbands has the value " + quoted(text) +
                 ", which is not an integer wholly; it reads as " + std::to_string(count));
    return count;
}

PieceUse FileCheck::beforeCount(const LineParts& parts, Place place) {
    if (parts.key != kBandCountKey) {
        // A key with "(" never looks like Nbands.
        if (nearCount_.empty() && parts.key.find('(') == std::string_view::npos &&
            likelyKey(parts.key) == kBandCountKey)
            nearCount_ = "; line " + std::to_string(place.line) + " has " + quoted(parts.key);
        if (isDataKey(parts.key))
            warn(place, "before-nbands",
                 quoted(parts.key) + " comes before the Nbands line and is ignored");
        return PieceUse::ignored;
    }
    counted_ = true;
    countPlace_ = place;
    nbandsLine_ = place.line;
    count_ = bandCount(parts, place);
    if (count_ < 1) {
        failed_ = true;
        fail(place, "bad-nbands",
             "Nbands is " + std::to_string(count_) +
                 ", below 1: loading the characteristics fails");
        return PieceUse::used;
    }
    if (count_ > maxBandCount()) {
        failed_ = true;
        fail(place, "bad-nbands",
             "Nbands is " + std::to_string(count_) +
                 ", more bands than the loader allocates arrays for: loading fails");
        count_ = 0;
        return PieceUse::used;
    }
    bands_ = count_;
    lambdas_.clear();
    return PieceUse::used;
}

PieceUse FileCheck::bandValue(const LineParts& parts, Place place) {
    if (parts.key == kBandCountKey) {
        int later = bandCount(parts, place);
        if (later < 1)
            fail(place, "bad-nbands",
                 "a second Nbands line sets the band count to " + std::to_string(later) +
                     ": the sensor loads with no bands");
        else
            warn(place, "duplicate-key",
                 "Nbands is given again (first on line " + std::to_string(nbandsLine_) +
                     "); this later count, " + std::to_string(later) + ", is the one that counts" +
                     (later > bands_ ? ", capped at the first count, " + std::to_string(bands_)
                                     : ""));
        count_ = later;
        return PieceUse::used;
    }
    std::string_view stem;
    int n = 0;
    std::size_t constantIndex = 0;
    bool isLambda = false;
    bool split = splitBandKey(parts.key, &stem, &n);
    if (split && (stem == kBandNameKeyStem || stem == kBandWidthKeyStem))
        return bandLabel(parts, stem == kBandNameKeyStem, n, place);
    if (!split ||
        !((isLambda = stem == kWavelengthKeyStem) || findConstant(stem, &constantIndex))) {
        unknownKey(parts.key, place);
        return PieceUse::ignored;
    }
    int limit = std::min(count_, bands_);
    if (isLambda) {
        if (n < 1 || n > limit) {
            warn(place, "band-beyond-count",
                 quoted(parts.key) + " names no band: the file has " + std::to_string(limit) +
                     "; the line is ignored");
            return PieceUse::ignored;
        }
        int band = n - 1;
        if (const LambdaBands::Band* named = lambdas_.find(band))
            warn(place, "duplicate-key",
                 quoted(parts.key) + " is given again (first on line " +
                     std::to_string(named->line) + "); this later value wins");
        double value = 0;
        if (!number(parts, place, &value))
            value = std::atof(std::string(parts.value).c_str());
        float fwave = floatOf(value);
        lambdas_.name(band, fwave, roundedWavelength(fwave), place);
        return PieceUse::used;
    }
    // The lowest band whose number or current wavelength is n.
    int band = lambdas_.lowestFor(n, limit);
    if (band < 0) {
        unmatched_.push_back({place, std::string(parts.key), n, limit});
        return PieceUse::ignored;
    }
    int& stored = storedLine_.at(constantIndex, band);
    if (stored == 0) {
        stored = place.line;
    } else {
        warn(place, "duplicate-key",
             quoted(parts.key) + " sets " + kBandConstants[constantIndex].keyStem + " of band " +
                 std::to_string(band + 1) + " again (first on line " + std::to_string(stored) +
                 "); this later value wins");
        stored = place.line;
    }
    double value;
    number(parts, place, &value);
    return PieceUse::used;
}

// A band's name or width: like a Lambda line, n is the band number only, but
// the first line for a band is the one that counts.
PieceUse FileCheck::bandLabel(const LineParts& parts, bool isName, int n, Place place) {
    int limit = std::min(count_, bands_);
    if (n < 1 || n > limit) {
        warn(place, "band-beyond-count",
             quoted(parts.key) + " names no band: the file has " + std::to_string(limit) +
                 "; the line is ignored");
        return PieceUse::ignored;
    }
    std::map<int, Label>& labels = isName ? names_ : widths_;
    auto [label, isNew] = labels.emplace(n - 1, Label{place, std::string(parts.value)});
    if (!isNew) {
        warn(place, "duplicate-key",
             quoted(parts.key) + " is given again (first on line " +
                 std::to_string(label->second.place.line) +
                 "); the first value counts and this line is ignored");
        return PieceUse::ignored;
    }
    if (isName) {
        if (parts.value.empty())
            warn(place, "empty-band-name",
                 quoted(parts.key) + " has no value: the band stays without a name");
        return PieceUse::used;
    }
    double width = 0;
    if (number(parts, place, &width) && !(width > 0 && std::isfinite(width)))
        warn(place, "bad-width",
             quoted(parts.key) + " is " + quoted(parts.value) +
                 ", not a positive width: the band has no width");
    else if (width > 0 && std::isfinite(width))
        label->second.width = width;
    return PieceUse::used;
}

// Names that two bands share, and bands that the widths make one: each
// band's centre inside the other's width (so the narrower one lies within
// half its own width of the other's centre). A wide band that merely
// covers a narrow one, as MODIS's land bands cover its ocean bands, is no
// finding: only bands nearer each other than half of the narrower width.
void FileCheck::checkLabels(int total) {
    std::map<std::string, int> firstNamed; // lower-cased, as the lookup compares
    for (const auto& [band, label] : names_) {
        if (band >= total || label.text.empty())
            continue;
        std::string folded = label.text;
        for (char& c : folded)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        auto [first, isNew] = firstNamed.emplace(folded, band);
        if (!isNew)
            warn(label.place, "repeated-band-name",
                 "band " + std::to_string(band + 1) + " is named " + quoted(label.text) +
                     " as band " + std::to_string(first->second + 1) +
                     " is: the name denotes band " + std::to_string(first->second + 1) + " alone");
    }
    struct Span {
        int band;
        double centre, width;
    };
    std::vector<Span> spans;
    for (const auto& [band, label] : widths_)
        if (band < total && label.width > 0)
            if (const LambdaBands::Band* named = lambdas_.find(band))
                spans.push_back({band, double{named->fwave}, label.width});
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.centre < b.centre; });
    for (std::size_t i = 0; i + 1 < spans.size(); ++i)
        for (std::size_t j = i + 1; j < spans.size(); ++j) {
            double apart = spans[j].centre - spans[i].centre;
            double narrower = std::min(spans[i].width, spans[j].width);
            if (apart >= spans[i].width / 2)
                break; // sorted: every later band is farther still
            if (apart < narrower / 2) {
                // As short as the file writes it ("2.5", not "2.500000"), to
                // the thousandth, which hides the single-precision centres' noise.
                char distance[32];
                std::snprintf(distance, sizeof distance, "%g", std::round(apart * 1000) / 1000);
                warn(widths_[spans[j].band].place, "bands-overlap",
                     "band " + std::to_string(spans[j].band + 1) + " and band " +
                         std::to_string(spans[i].band + 1) + " lie " + distance +
                         " nm apart, within half of either's width: the widths make them one "
                         "band");
            }
        }
}

PieceUse FileCheck::piece(const std::string& text, Place place, LineParts* parts, bool* split) {
    *split = splitPiece(text.c_str(), parts);
    if (!*split)
        return PieceUse::skipped;
    Place keyPlace{place.line, place.column + static_cast<int>(parts->key.data() - text.c_str())};
    return counted_ ? bandValue(*parts, keyPlace) : beforeCount(*parts, keyPlace);
}

void FileCheck::finish() {
    int total = std::min(count_, bands_);
    for (const Unmatched& u : unmatched_) {
        std::string later;
        int k = lambdas_.lowestAt(u.n, total);
        if (k >= 0) {
            const LambdaBands::Band* named = lambdas_.find(k);
            later = "; band " + std::to_string(k + 1) + " lies at " + std::to_string(u.n) +
                    " nm, but its Lambda line, on line " +
                    std::to_string(named == nullptr ? 0 : named->line) + ", comes later";
        }
        warn(u.place, "no-such-band",
             quoted(u.key) + " names no band: not a band number from 1 to " +
                 std::to_string(u.limit) +
                 ", nor the wavelength of a band whose Lambda line came before" + later +
                 "; the line is ignored");
    }
    checkLabels(total);
    // Every band after the first one above the infrared threshold counts as
    // infrared, a band at 0 nm among them.
    int firstInfraredBand = total;
    for (const auto& [k, b] : lambdas_.named())
        if (k < total && b.iwave > kInfraredAbove) {
            firstInfraredBand = k;
            break;
        }
    std::vector<int> every;
    lambdas_.unnamed(total, static_cast<std::size_t>(total), &every);
    int visibleMissing = 0, infraredMissing = 0;
    for (int k : every)
        ++(k > firstInfraredBand ? infraredMissing : visibleMissing);
    std::string counts =
        infraredMissing == 0 ? "counts as visible"
        : visibleMissing == 0
            ? "counts as infrared, after band " + std::to_string(firstInfraredBand + 1)
            : "counts as visible up to band " + std::to_string(firstInfraredBand + 1) +
                  " and as infrared after it";
    std::vector<int> first;
    int missingCount = lambdas_.unnamed(total, 10, &first);
    std::string missing;
    for (int k : first)
        missing += (missing.empty() ? "" : ", ") + std::to_string(k + 1);
    if (missingCount > 0)
        warn(countPlace_, "missing-lambda",
             std::string(missingCount == 1 ? "band " : "bands ") + missing +
                 (missingCount > 10 ? " and " + std::to_string(missingCount - 10) + " more" : "") +
                 (missingCount == 1 ? " has" : " have") +
                 " no Lambda line; the wavelength reads as 0 and " + counts);
    // Every band after the first one above the infrared threshold counts as
    // infrared, whatever its own wavelength.
    const LambdaBands::Band* p = nullptr;
    const LambdaBands::Band* f = nullptr;
    int previous = -1, firstInfrared = -1;
    for (const auto& [k, b] : lambdas_.named()) {
        if (k >= total)
            break;
        if (p != nullptr) {
            if (f != nullptr && b.iwave <= kInfraredAbove)
                warn(b.place, "infrared-order",
                     "band " + std::to_string(k + 1) + " at " + std::to_string(b.iwave) +
                         " nm comes after band " + std::to_string(firstInfrared + 1) + " at " +
                         std::to_string(f->iwave) + " nm, above " + std::to_string(kInfraredAbove) +
                         " nm: it still counts as infrared");
            else if (!(b.fwave > p->fwave))
                warn(b.place, "wavelength-order",
                     "band " + std::to_string(k + 1) + " at " + std::to_string(b.iwave) +
                         " nm does not follow band " + std::to_string(previous + 1) + " at " +
                         std::to_string(p->iwave) + " nm upwards");
        }
        if (f == nullptr && b.iwave > kInfraredAbove) {
            f = &b;
            firstInfrared = k;
        }
        p = &b;
        previous = k;
    }
}

std::vector<int> FileCheck::run(PieceSource& source, bool wantWavelengths) {
    int line = 0;
    std::string raw;   // one piece as read, its buffer reused
    std::string chunk; // and as the loader's string functions see it
    while (!failed_ && !source.atEnd()) {
        ++line;
        // The pieces that fgets hands the loader: 79 characters, or up to and
        // including the line feed. A line's length is known at its end.
        std::size_t length = 0;
        std::vector<std::string> described;
        std::size_t piecesLeftOut = 0; // past kDescribedPieces
        bool harmful = false;
        for (std::size_t at = 0;;) {
            source.next(&raw);
            const bool endsLine = raw.back() == '\n' || source.atEnd();
            length += raw.size() - (raw.back() == '\n' ? 1 : 0);
            const std::size_t end = at + raw.size();
            chunk.assign(raw);
            // The loader's string functions stop at a NUL byte.
            std::size_t whole = chunk.size();
            chunk.resize(std::strlen(chunk.c_str()));
            if (chunk.size() < whole && !failed_)
                fail({line, static_cast<int>(at + chunk.size()) + 1}, "nul-byte",
                     "a NUL byte: the loader reads the line only up to it, as " + quoted(chunk));
            if (at == 0)
                noEquals(chunk, {line, 1});
            Place place{line, static_cast<int>(at) + 1};
            LineParts parts;
            bool split = false;
            PieceUse use = piece(chunk, place, &parts, &split);
            // A value word that the piece's end cuts off: the line goes on
            // past the piece with a character that is not white space.
            if (split && use == PieceUse::used && !endsLine && !parts.value.empty() &&
                parts.value.data() + parts.value.size() == chunk.c_str() + chunk.size() &&
                !isCSpace(static_cast<char>(source.peek()))) {
                harmful = true;
                if (described.size() < kDescribedPieces)
                    described.push_back("the value of " + quoted(parts.key) + " is cut at column " +
                                        std::to_string(end) + " and reads as " +
                                        quoted(parts.value));
                else
                    ++piecesLeftOut;
            }
            const std::size_t pieceAt = at;
            at = end;
            if (pieceAt == 0) {
                if (endsLine)
                    break;
                continue;
            }
            if (described.size() >= kDescribedPieces) {
                // The message of a line of millions of pieces stays short;
                // whether any piece is harmful is still told.
                harmful = harmful || use == PieceUse::used;
                ++piecesLeftOut;
                if (endsLine)
                    break;
                continue;
            }
            std::string what = "column " + std::to_string(pieceAt + 1) + " on";
            if (!split)
                what += " is skipped";
            else if (use == PieceUse::used)
                what += " is read as " + quoted(parts.key) + " = " + quoted(parts.value);
            else
                what += " is read as the key " + quoted(parts.key) + ", which is ignored";
            harmful = harmful || use == PieceUse::used;
            described.push_back(what);
            if (endsLine)
                break;
        }
        if (length > kLongestLine) {
            std::string message = "line of " + std::to_string(length) +
                                  " characters; the reader takes at most " +
                                  std::to_string(kLongestLine) +
                                  " at once and reads the rest as lines of their own: ";
            for (std::size_t i = 0; i < described.size(); ++i)
                message += (i > 0 ? "; " : "") + described[i];
            if (piecesLeftOut > 0)
                message += "; and " + std::to_string(piecesLeftOut) + " more";
            findings_.add(harmful ? KESINFO_ERROR : KESINFO_WARNING, file_,
                          {line, static_cast<int>(kPieceSize) + 1}, "sensor.long-line", message);
        }
    }
    if (!counted_) {
        fail({}, "no-nbands", "no Nbands line: loading the characteristics fails" + nearCount_);
        return {};
    }
    if (count_ < 1 || bands_ < 1)
        return {};
    finish();
    if (!wantWavelengths)
        return {};
    int total = std::min(count_, bands_);
    std::vector<int> wavelengths(static_cast<std::size_t>(total), 0);
    for (const auto& [k, b] : lambdas_.named())
        if (k < total)
            wavelengths[static_cast<std::size_t>(k)] = b.iwave;
    return wavelengths;
}

using Candidate = CandidateKind;

// The plain test of one path, as the loader meets it.
Candidate probe(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            return Candidate::unreadable;
        return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode) ? Candidate::danglingLink
                                                                          : Candidate::absent;
    }
    if (!S_ISREG(info.st_mode))
        return Candidate::other;
    if (::access(path.c_str(), R_OK) != 0)
        return Candidate::unreadable;
    // stat calls a file of procfs or sysfs regular; the loader refuses it only
    // once it is open, and goes on to its next candidate, so the check opens
    // it as the loader does.
    const char* reason = nullptr;
    int fd = openRegularFile(path.c_str(), &reason);
    if (fd < 0)
        return reason != nullptr ? Candidate::other : Candidate::unreadable;
    ::close(fd);
    return Candidate::regular;
}

// The candidates of every sensor, answered from one listing of the tree's
// directory instead of one test of the path per sensor and directory: a name
// that a listed directory lacks is absent, and so is every path below it, as
// a test of it would find (or unreadable, should the directory not be
// searchable: the first such name is tested and its answer holds for the
// others). Most sensors have no directory in a root, and the few that do have
// few candidates: a path below a directory that is there gets the plain test.
// Each answer is kept for the rest of the check. With a `plain` test, every
// path goes to it, every time.
class CandidateSearch {
  public:
    CandidateSearch(const std::string& root, Candidate (*plain)(const std::string&))
        : root_(root), plain_(plain) {}

    Candidate probe(const std::string& relative) {
        if (plain_ != nullptr)
            return plain_(root_ + "/" + relative);
        auto [known, added] = probed_.emplace(relative, Candidate::absent);
        if (added)
            known->second = search(relative);
        return known->second;
    }

    // True when every path below tree + name is surely absent: the listed
    // tree directory lacks the name. `tree` is empty or ends in "/".
    bool absentBelow(const std::string& tree, const char* name) {
        if (plain_ != nullptr)
            return false;
        if (tree_ == nullptr || tree != treeName_) {
            treeName_ = tree;
            tree_ = &directory(tree.empty() ? tree : tree.substr(0, tree.size() - 1));
        }
        Directory& parent = *tree_;
        if (parent.below)
            return parent.missing == Candidate::absent;
        if (!parent.listed || parent.names.count(name) != 0)
            return false;
        return missingIn(parent, tree + name) == Candidate::absent;
    }

  private:
    struct Directory {
        bool listed = false; // names holds the listing
        bool below = false;  // a directory on the way is missing: every path is `missing`
        Candidate missing = Candidate::absent; // the answer for a name not listed
        bool missingKnown = false;
        std::unordered_set<std::string> names;
    };

    // Paths near the system's limit get the plain test, so that a name's
    // length never changes an answer.
    static constexpr std::size_t kLongestListedPath = 2048;

    static std::pair<std::string, std::string> split(const std::string& relative) {
        std::size_t slash = relative.rfind('/');
        if (slash == std::string::npos)
            return {"", relative};
        return {relative.substr(0, slash), relative.substr(slash + 1)};
    }

    std::string pathOf(const std::string& relative) const { return root_ + "/" + relative; }

    // The answer for a name that the listed directory lacks.
    Candidate missingIn(Directory& directory, const std::string& relative) {
        if (!directory.missingKnown) {
            directory.missing = kesinfo::probe(pathOf(relative));
            directory.missingKnown = true;
        }
        return directory.missing;
    }

    Directory& directory(const std::string& relative) {
        auto found = directories_.find(relative);
        if (found != directories_.end())
            return found->second;
        Directory state;
        bool tryListing = true;
        if (!relative.empty()) {
            auto [parentName, name] = split(relative);
            Directory& parent = directory(parentName);
            if (parent.below) {
                state.below = true;
                state.missing = parent.missing;
                tryListing = false;
            } else if (parent.listed && parent.names.count(name) == 0) {
                state.below = true;
                state.missing = missingIn(parent, relative);
                tryListing = false;
            }
        }
        // Only the trees' directories are listed: the root and the evaluation
        // tree.
        if (tryListing && (relative.empty() || relative + "/" == kEvalTreeDirectory))
            list(relative, &state);
        return directories_.emplace(relative, std::move(state)).first->second;
    }

    void list(const std::string& relative, Directory* state) const {
        std::string path = relative.empty() ? root_ : pathOf(relative);
        if (path.size() > kLongestListedPath)
            return;
        if (readNames(path, &state->names))
            state->listed = true;
        else
            state->names.clear();
    }

#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 30))
    // The names in a directory, read by the system call itself into a buffer
    // on the stack (a directory stream allocates a large one per listing).
    static bool readNames(const std::string& path, std::unordered_set<std::string>* names) {
        int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return false;
        alignas(struct dirent64) char buffer[4096];
        bool complete = true;
        for (;;) {
            ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                complete = n == 0;
                break;
            }
            for (ssize_t at = 0; at < n;) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
                std::string_view name = entry->d_name;
                if (name != "." && name != "..")
                    names->emplace(name);
                at += entry->d_reclen;
            }
        }
        ::close(fd);
        return complete;
    }
#else
    static bool readNames(const std::string& path, std::unordered_set<std::string>* names) {
        DIR* stream = ::opendir(path.c_str());
        if (stream == nullptr)
            return false;
        errno = 0;
        while (const dirent* entry = ::readdir(stream)) {
            std::string_view name = entry->d_name;
            if (name != "." && name != "..")
                names->emplace(name);
        }
        bool complete = errno == 0;
        ::closedir(stream);
        return complete;
    }
#endif

    Candidate search(const std::string& relative) {
        if (pathOf(relative).size() > kLongestListedPath)
            return kesinfo::probe(pathOf(relative));
        auto [parentName, name] = split(relative);
        Directory& parent = directory(parentName);
        if (parent.below)
            return parent.missing;
        if (parent.listed && parent.names.count(name) == 0)
            return missingIn(parent, relative);
        return kesinfo::probe(pathOf(relative));
    }

    std::string root_;
    Candidate (*plain_)(const std::string&);
    std::string treeName_;      // the tree absentBelow was last asked about
    Directory* tree_ = nullptr; // and its directory
    std::unordered_map<std::string, Directory> directories_;
    std::unordered_map<std::string, Candidate> probed_;
};

void checkTree(CheckContext& context, int flags) {
    const std::string tree = characteristicsTree(flags);
    const int sensors = kSensorCount;
    CandidateSearch search(context.root, context.candidateTest);
    // The file each sensor reads, in the loader's order of search.
    std::map<std::string, std::vector<int>> users;
    std::map<std::string, Candidate> bad;
    std::map<std::string, std::vector<int>> passedOver; // the sensors that passed over it
    for (int id = 0; id < sensors; ++id) {
        // Nothing to look for below a sensor directory that the tree lacks.
        if (search.absentBelow(tree, sensorRow(id)->directory))
            continue;
        for (const std::string& relative : candidatesOf(id, flags)) {
            Candidate found = search.probe(relative);
            if (found == Candidate::absent)
                continue;
            if (found != Candidate::regular) {
                // The loader cannot open it, or opens only regular files, and
                // goes on to the next candidate.
                bad[relative] = found;
                passedOver[relative].push_back(id);
                continue;
            }
            users[relative].push_back(id);
            break;
        }
    }
    // What the sensors that passed over a file read instead: when each of them
    // reads another file, nothing is lost but the file is never read.
    for (const auto& [relative, status] : bad) {
        std::string instead;
        for (int id : passedOver[relative])
            for (const auto& [other, ids] : users)
                if (std::find(ids.begin(), ids.end(), id) != ids.end())
                    instead = other;
        bool lost = instead.empty();
        for (int id : passedOver[relative]) {
            bool reads = false;
            for (const auto& entry : users)
                reads = reads || std::find(entry.second.begin(), entry.second.end(), id) !=
                                     entry.second.end();
            lost = lost || !reads;
        }
        const kesinfoSeverity severity = lost ? KESINFO_ERROR : KESINFO_WARNING;
        const std::string then = lost ? "" : "; " + instead + " is read instead";
        if (status == Candidate::other)
            context.findings.add(severity, relative, {}, "sensor.not-regular-file",
                                 "not a regular file; the loader passes over it" + then);
        else if (status == Candidate::danglingLink)
            context.findings.add(severity, relative, {}, "sensor.dangling-link",
                                 "a symbolic link to nothing; the loader passes over it" + then);
        else
            context.findings.add(severity, relative, {}, "sensor.unreadable-file",
                                 cannotBeRead(openFailureCause(context.root + "/" + relative)) +
                                     "; the loader passes over it" + then);
    }
    for (const auto& [relative, ids] : users) {
        std::string names;
        for (int id : ids)
            names += (names.empty() ? "" : ", ") + sensorLabel(id);
        context.findings.note(relative, {}, "sensor.characteristics", "read for " + names);
        if (bad.count(relative) != 0)
            continue;
        int fd = -1;
        int cause = 0;
        FileStatus status = openCheckedFile(context.root, relative, &fd, &cause);
        if (status != FileStatus::read) {
            reportFileStatus(context.findings, relative, status, "sensor", KESINFO_ERROR,
                             "the loader cannot read it", cause);
            continue;
        }
        // The file is read a block at a time: a huge file costs the check no
        // more memory than a small one.
        auto source = std::make_unique<PieceSource>(fd);
        std::vector<int> wavelengths =
            FileCheck(context.findings, relative).run(*source, tree.empty());
        ::close(fd);
        if (source->failed() != 0) {
            reportFileStatus(context.findings, relative, FileStatus::unreadable, "sensor",
                             KESINFO_ERROR, "the loader cannot read it", source->failed());
            continue;
        }
        if (tree.empty() && !wavelengths.empty())
            for (int id : ids)
                context.facts.wavelengths[id] = wavelengths;
    }
    // A file in a sensor directory whose every sensor reads one of its own.
    std::map<std::string, bool> directories;
    for (int id = 0; id < sensors; ++id)
        if (!search.absentBelow(tree, sensorRow(id)->directory))
            directories.emplace(candidatesOf(id, flags).back(), false);
    for (const auto& [relative, ignored] : directories)
        if (users.count(relative) == 0 && bad.count(relative) == 0 &&
            search.probe(relative) != Candidate::absent)
            context.findings.warning(relative, {}, "sensor.unused-file",
                                     "never read: every sensor of this directory reads the file "
                                     "in its subsensor directory");
}

} // namespace

void checkCharacteristics(CheckContext& context) {
    checkTree(context, 0);
    struct stat info;
    std::string eval = context.root + "/" + characteristicsTree(KESINFO_EVAL_TREE);
    if (::stat(eval.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        checkTree(context, KESINFO_EVAL_TREE);
}

void setCharacteristicsReadSize(std::size_t bytes) {
    readSizeForTests.store(bytes, std::memory_order_relaxed);
}

} // namespace kesinfo
