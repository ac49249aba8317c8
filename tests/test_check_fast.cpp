// The check's cheaper ways against the plain ones, kept here as the reference,
// on random inputs: the search for characteristics files from directory
// listings against a test of every path, the order of delivery against a
// sorted copy, the bounded edit distance against the full table, the key hints
// with either, the sparse table of the bands that Lambda lines named
// against arrays of every band, and a number's one conversion against two.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "bands.h"
#include "characteristicsFile.h"
#include "characteristicsLine.h"
#include "checkSupport.h"
#include "kesinfo_internal.h"
#include "lambdaBands.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using kesinfo::CandidateKind;

// The plain test of a path where a characteristics file may lie: what the
// loader meets there.
CandidateKind plainCandidate(const std::string& path) {
    struct stat info;
    // stat follows symbolic links, so a link is judged by its target. Nothing under the name
    // (ENOENT) and a file standing where a directory is needed (ENOTDIR) count as absence; another
    // error, such as EACCES from a directory without search permission, means that the path can't
    // be examined.
    if (::stat(path.c_str(), &info) != 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            return CandidateKind::unreadable;
        // A link whose target is missing fails in stat as an absent file does. lstat looks at the
        // link itself and tells the two apart. It may change errno, so errno is tested first.
        return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)
                   ? CandidateKind::danglingLink
                   : CandidateKind::absent;
    }
    // Directories and FIFOs end here, by type alone and without being opened; opening a FIFO for
    // reading could block.
    if (!S_ISREG(info.st_mode))
        return CandidateKind::other;
    return ::access(path.c_str(), R_OK) == 0 ? CandidateKind::regular : CandidateKind::unreadable;
}

// The plain edit distance: the whole table.
std::size_t plainDistance(std::string_view a, std::string_view b) {
    // One row stands for the table: after round i, row[j] is the distance from the first i
    // characters of a to the first j of b. Before the first round it is j, the cost of inserting j
    // characters.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // row is overwritten from left to right, so the upper left neighbour has to be kept aside.
        // For "F0" against "Fo" the row goes from 0 1 2 to 1 0 1 and then to 2 1 1, and the result
        // is 1.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t above = row[j];
            row[j] =
                std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Has the shape that likelyCharacteristicsKey takes for its distance. Above the limit it returns
// the true distance, not limit + 1, so the hints can agree only if they treat every distance over
// the limit alike.
std::size_t plainDistanceIgnoringLimit(std::string_view a, std::string_view b, std::size_t) {
    return plainDistance(a, b);
}

using Found = std::tuple<std::string, int, int, int, std::string, std::string>;

// Flattens the findings into tuples, which compare field by field with ==. The sequence that all()
// gives is kept, so two runs must also agree in the order of their findings.
std::vector<Found> findingsOf(const kesinfo::CheckContext& context) {
    std::vector<Found> out;
    for (const kesinfo::Finding& f : context.findings.all())
        out.emplace_back(f.file, f.line, f.column, f.severity, f.code, f.message);
    return out;
}

// Returns the chosen pointer itself, so a choice taken from a string's c_str() is valid only as
// long as that string. The list must not be empty, since its size is the divisor.
const char* pick(std::mt19937& random, std::initializer_list<const char*> choices) {
    return choices.begin()[random() % choices.size()];
}

// Each round builds a random tree, checks it once with the context's own candidate test and once
// with plainCandidate, and expects the same findings and wavelengths.
TEST(CheckFast, SearchFromListingsAgreesWithTestingEveryPath) {
    // The seed is fixed, so that a failing round can be met again.
    std::mt19937 random(20261221);
    // The directories that the registry's sensors look in, and more.
    std::vector<std::string> directories;
    // Ids are taken from 0 up to the first without a name. A sensor without a subsensor directory
    // adds just its own.
    for (int id = 0; kesinfo::sensorNameOf(id) != nullptr; ++id) {
        std::string dir = kesinfo::sensorDirOf(id);
        directories.push_back(dir);
        if (const char* sub = kesinfo::subsensorDirOf(kesinfo::subsensorIdOf(id)))
            directories.push_back(dir + "/" + sub);
    }
    // unique drops only neighbouring duplicates, so the sort must come first. Without this step, a
    // directory shared by several ids would be drawn more often.
    std::sort(directories.begin(), directories.end());
    directories.erase(std::unique(directories.begin(), directories.end()), directories.end());
    const std::string file = kesinfo::kCharacteristicsFileName;
    const std::string good = "Nbands = 2\nLambda(1) = 412\nLambda(2) = 443\n";
    int compared = 0, regular = 0;
    for (int round = 0; round < 60; ++round) {
        TempDataRoot root;
        const std::string base = root.path() + "/";
        std::vector<std::string> locked;
        // A place already taken (by a FIFO, a file on the way) stays as it is.
        auto write = [&](const std::string& relative, const std::string& content) {
            std::error_code ignored;
            // symlink_status doesn't follow links, so a dangling link also counts as taken.
            // Writing through it would create its target, and opening a FIFO for writing could
            // block.
            if (fs::exists(fs::symlink_status(base + relative, ignored)))
                return false;
            try {
                root.write(relative, content);
                return true;
            } catch (const std::exception&) {
                // The false tells the caller that no file was made, so case 6 doesn't list it for
                // locking.
                return false;
            }
        };
        int places = 1 + static_cast<int>(random() % 12);
        // The same directory can be drawn twice in a round, so a case may meet what an earlier one
        // left. That is why the errors of these calls are ignored: whatever tree results, both
        // ways see the same one.
        for (int n = 0; n < places; ++n) {
            std::string tree = random() % 4 == 0 ? kesinfo::kEvalTreeDirectory : "";
            std::string dir = tree + directories[random() % directories.size()];
            std::string path = base + dir;
            std::error_code ignored;
            // Draws 7 and 8 both reach the default, so an ordinary file is the likeliest choice.
            switch (random() % 9) {
            case 0: // the directory alone
                fs::create_directories(path, ignored);
                break;
            case 1: // a file in place of the directory
                fs::create_directories(fs::path(path).parent_path(), ignored);
                write(dir, "not a directory\n");
                break;
            case 2: // a directory in place of the file
                fs::create_directories(path + "/" + file, ignored);
                break;
            case 3: // a FIFO in place of the file
                fs::create_directories(path, ignored);
                ::mkfifo((path + "/" + file).c_str(), 0644);
                break;
            case 4: // a dangling symbolic link in place of the file
                fs::create_directories(path, ignored);
                fs::create_symlink(base + "nowhere", path + "/" + file, ignored);
                break;
            case 5: // a link to a directory that holds a file
                fs::create_directories(fs::path(path).parent_path(), ignored);
                // All links of a round share this one target; a second write finds it taken and
                // leaves it.
                write("elsewhere/" + file, good);
                fs::create_directory_symlink(base + "elsewhere", path, ignored);
                break;
            case 6: // a file without read permission, or a directory without search
                // The path is only noted here. Permissions are taken away after the loop, because
                // a locked directory would hinder later places beneath it.
                if (fs::is_directory(path) || random() % 2 == 0) {
                    fs::create_directories(path, ignored);
                    locked.push_back(path);
                } else if (write(dir + "/" + file, good)) {
                    locked.push_back(path + "/" + file);
                }
                break;
            default: // a file, broken or not
                write(dir + "/" + file,
                      pick(random, {good.c_str(), "Nbands = 0\n", "Lambda(1) = 412\n",
                                    "Nbands = 1\nLamda(1) = 3\n"}));
                break;
            }
        }
        // Mode 0600 leaves a directory's names listable but bars reaching the entries, so a
        // listing shows the file while stat on it fails. Mode 0200 leaves a file that can be
        // written but not read.
        for (const std::string& path : locked)
            ::chmod(path.c_str(), fs::is_directory(path) ? 0600 : 0200);
        kesinfo::CheckContext fast, plain;
        fast.root = plain.root = root.path();
        plain.candidateTest = plainCandidate;
        kesinfo::checkCharacteristics(fast);
        kesinfo::checkCharacteristics(plain);
        // Permissions come back before the assertions, since a failing ASSERT leaves the function
        // at once and root would go out of scope with its tree still locked.
        for (const std::string& path : locked)
            ::chmod(path.c_str(), 0755);
        ASSERT_EQ(findingsOf(fast), findingsOf(plain)) << "round " << round;
        ASSERT_EQ(fast.facts.wavelengths, plain.facts.wavelengths) << "round " << round;
        compared += static_cast<int>(plain.findings.all().size());
        for (const kesinfo::Finding& f : plain.findings.all())
            regular += f.code == "sensor.characteristics";
    }
    // The rounds met files to read, not only empty roots.
    EXPECT_GT(compared, 100);
    EXPECT_GT(regular, 30);
}

// order() gives indexes into all(). Each message is the number n of its finding, so comparing
// messages also shows whether findings at equal positions keep the order in which they were added.
TEST(CheckFast, OrderOfDeliveryAgreesWithASortedCopy) {
    std::mt19937 random(17);
    for (int round = 0; round < 300; ++round) {
        kesinfo::Findings findings;
        // From 0 to 39 findings fall on 60 possible positions (5 files, 4 lines, 3 columns), so
        // ties are frequent and the empty list occurs too.
        int count = static_cast<int>(random() % 40);
        for (int n = 0; n < count; ++n)
            findings.add(static_cast<kesinfoSeverity>(random() % 3),
                         pick(random, {"common/doi.xml", "common/product.xml", "common/product",
                                       "seawifs/kelvo_sensor_info.dat", ""}),
                         {static_cast<int>(random() % 4), static_cast<int>(random() % 3)}, "x.code",
                         std::to_string(n));
        // The plain way: a stable sort of copies.
        std::vector<kesinfo::Finding> copy = findings.all();
        std::stable_sort(
            copy.begin(), copy.end(), [](const kesinfo::Finding& a, const kesinfo::Finding& b) {
                return std::tie(a.file, a.line, a.column) < std::tie(b.file, b.line, b.column);
            });
        std::vector<std::string> expected, delivered;
        for (const kesinfo::Finding& f : copy)
            expected.push_back(f.message);
        for (std::size_t i : findings.order())
            delivered.push_back(findings.all()[i].message);
        ASSERT_EQ(delivered, expected) << "round " << round;
    }
}

TEST(CheckFast, BoundedDistanceAgreesWithTheWholeTable) {
    std::mt19937 random(7);
    auto word = [&](std::size_t most) {
        // Lengths run from 0 to most. The small alphabet makes matches common, and letters in both
        // cases show that case counts as a difference.
        std::string s(random() % (most + 1), ' ');
        for (char& c : s)
            c = "abcAB_(1"[random() % 8];
        return s;
    };
    for (int n = 0; n < 20000; ++n) {
        // Every fourth a may have up to 40 characters against at most 9 in b, so that the
        // difference in length alone can exceed the limit.
        std::string a = word(n % 4 == 0 ? 40 : 9), b = word(9);
        std::size_t limit = random() % 7;
        // The largest value of size_t or the one below it: code that adds 1 to the limit without
        // care would wrap to 0 here.
        if (n % 50 == 0)
            limit = static_cast<std::size_t>(-1) - random() % 2;
        std::size_t plain = plainDistance(a, b);
        // Over the limit, only that fact is reported: distance 5 gives 5 with limit 5 but 4 with
        // limit 3. With the huge limits the first branch is taken, so limit + 1 isn't computed.
        std::size_t expected = plain <= limit ? plain : limit + 1;
        ASSERT_EQ(kesinfo::boundedEditDistance(a, b, limit), expected)
            << '"' << a << "\" \"" << b << "\" limit " << limit;
    }
}

// Numbers near the ends of the double range (overflow, underflow to 0 and
// to a subnormal, which is no fault), hexadecimal, inf and nan, signs,
// blanks around and junk after: the one conversion against the two.
// The plain way: one strtod for the whole of the text, another for its range.
bool plainWholeDecimal(const char* text, double* value) {
    char* end = nullptr;
    double v = std::strtod(text, &end);
    if (end == text)
        return false;
    // strtod skips blanks in front by itself; those behind are checked here. The loop must stop at
    // the terminator before strchr sees it, as strchr would find '\0' in any string.
    for (; *end != '\0'; ++end)
        if (std::strchr(" \t\n\v\f\r", *end) == nullptr)
            return false;
    *value = v;
    return true;
}

bool plainOutOfRange(const char* text) {
    // strtod sets errno on a range error but doesn't clear it on success, so an old ERANGE would
    // be taken for a new one.
    errno = 0;
    double v = std::strtod(text, nullptr);
    // "1e400" gives infinity with ERANGE and is out of range; a plain "inf" or "0" gives the same
    // kinds of value without ERANGE and isn't. A subnormal result may set ERANGE too, but is
    // neither infinite nor 0.
    return errno == ERANGE && (std::isinf(v) || v == 0.0);
}

TEST(CheckFast, OneConversionAgreesWithWholeDecimalAndOutOfRange) {
    std::mt19937 random(13);
    const char* const mantissas[] = {"0",          "1",        "4.5",  "-2",  "+7.25",
                                     ".5",         "1.",       "0x1p", "inf", "-nan",
                                     "9999999999", "0.000001", "",     "-",   "e"};
    const char* const tails[] = {"", " ", "\t", "x", " 1", ",", "  \n"};
    for (int n = 0; n < 20000; ++n) {
        std::string text = std::string(random() % 3, ' ') + mantissas[random() % 15];
        if (random() % 4 != 0) {
            int exponent = static_cast<int>(random() % 700) - 350;
            // Usually the exponent lies from -350 to 349. A third of the draws crowd the ends
            // instead: 271 to 329 around the overflow near 1.8e308, or 630 less, -359 to -301,
            // around the underflow.
            if (random() % 3 == 0)
                exponent = 300 + static_cast<int>(random() % 30) * (random() % 2 ? 1 : -1) -
                           (random() % 2 ? 0 : 630);
            text += (random() % 2 ? "e" : "E") + std::to_string(exponent);
        }
        text += tails[random() % 7];
        double plain = 0, one = 0;
        bool plainWhole = plainWholeDecimal(text.c_str(), &plain);
        bool plainOut = plainWhole && plainOutOfRange(text.c_str());
        bool outOfRange = false;
        bool oneWhole = kesinfo::isWholeDecimal(text.c_str(), &one, &outOfRange);
        ASSERT_EQ(oneWhole, plainWhole) << '"' << text << '"';
        // Value and range are compared only for text that is a whole number; otherwise the plain
        // way has set neither.
        if (!plainWhole)
            continue;
        ASSERT_EQ(outOfRange, plainOut) << '"' << text << '"';
        // A nan is unequal even to itself, so two of them need a test of their own.
        ASSERT_TRUE(one == plain || (std::isnan(one) && std::isnan(plain))) << '"' << text << '"';
    }
}

// Keys glued together from real names, misspellings and brackets get their hint twice, with the
// default distance and with the full table, and both must be the same text.
TEST(CheckFast, KeyHintsAgreeWithThoseOfTheWholeTable) {
    std::mt19937 random(11);
    const char* pieces[] = {"Lambda", "Lamda",   "lambda", "F0",    "F",       "Fo",     "Tau_r",
                            "tau_r",  "k_oz",    "k_no2",  "a_h2o", "h2o",     "Nbands", "nbands",
                            "Nband",  "NNbands", "(",      ")",     "0",       "3",      "12",
                            " ",      "x",       "_",      "=",     "Lambda(", "F0 (",   "(0"};
    int hints = 0;
    for (int n = 0; n < 20000; ++n) {
        std::string key;
        for (int parts = 1 + static_cast<int>(random() % 4); parts > 0; --parts)
            key += pieces[random() % (sizeof pieces / sizeof pieces[0])];
        std::string plain = kesinfo::likelyCharacteristicsKey(key, plainDistanceIgnoringLimit);
        ASSERT_EQ(kesinfo::likelyCharacteristicsKey(key), plain) << '"' << key << '"';
        hints += !plain.empty();
    }
    // Guards against a run in which both ways agree merely because they hint at nothing.
    EXPECT_GT(hints, 2000);
}

// The plain table: arrays of every band, as the loader keeps them.
struct DenseBands {
    // Both are indexed from 0, while band numbers start at 1. A line of 0 marks a band that no
    // Lambda line has named; its iwave is then 0 as well.
    std::vector<int> iwave, line;
    // Band k answers to its number k + 1 or to its wavelength, and the lowest k wins. With iwave 3
    // 0 0 and n = 3 the result is 0, not 2. A limit of 0 gives -1.
    int lowestFor(int n, int limit) const {
        for (int k = 0; k < limit; ++k)
            if (k + 1 == n || iwave[k] == n)
                return k;
        return -1;
    }
    // Here only the wavelength counts, so n = 0 finds the lowest band that is unnamed or was given
    // wavelength 0. The sparse table has to answer for bands it doesn't hold.
    int lowestAt(int n, int limit) const {
        for (int k = 0; k < limit; ++k)
            if (iwave[k] == n)
                return k;
        return -1;
    }
};

// Both tables get the same random sequence of namings and questions, and the state lasts through
// the 60 steps, so the questions meet tables filled to different degrees.
TEST(CheckFast, SparseBandsAgreeWithArraysOfEveryBand) {
    std::mt19937 random(13);
    for (int round = 0; round < 400; ++round) {
        int bands = 1 + static_cast<int>(random() % 40);
        DenseBands dense{std::vector<int>(bands, 0), std::vector<int>(bands, 0)};
        kesinfo::LambdaBands sparse;
        for (int step = 0; step < 60; ++step) {
            int limit = static_cast<int>(random() % (bands + 2));
            // From -1 to bands + 1, so that numbers below the first band and past the last are
            // asked for too.
            int n = static_cast<int>(random() % (bands + 3)) - 1;
            switch (random() % 4) {
            case 0: { // a Lambda line: wavelengths near the band numbers, 0 among them
                int band = static_cast<int>(random() % bands);
                int iwave = static_cast<int>(random() % (bands + 2));
                // Asked before the naming, so it sees both new bands and those named earlier; a
                // second naming replaces the first in the arrays.
                ASSERT_EQ(sparse.find(band) != nullptr, dense.line[band] != 0);
                dense.iwave[band] = iwave;
                dense.line[band] = step + 1;
                sparse.name(band, 0.0f, iwave, {step + 1, 0});
                break;
            }
            case 1:
                // The limit can be drawn as bands + 1, which would run past the end of the arrays,
                // so it is cut to bands.
                ASSERT_EQ(sparse.lowestFor(n, std::min(limit, bands)),
                          dense.lowestFor(n, std::min(limit, bands)));
                break;
            case 2:
                ASSERT_EQ(sparse.lowestAt(n, std::min(limit, bands)),
                          dense.lowestAt(n, std::min(limit, bands)));
                break;
            default: {
                int total = std::min(limit, bands);
                std::size_t most = random() % 12;
                std::vector<int> first, expectedFirst;
                int expected = 0;
                // Each unnamed band raises expected, even when the list is full; the increment is
                // never 0 and so doesn't end the condition. With three unnamed bands and most = 2,
                // the count is 3 and the list holds the first two.
                for (int k = 0; k < total; ++k)
                    if (dense.line[k] == 0 && ++expected && expectedFirst.size() < most)
                        expectedFirst.push_back(k);
                ASSERT_EQ(sparse.unnamed(total, most, &first), expected);
                ASSERT_EQ(first, expectedFirst);
                std::vector<int> named, expectedNamed;
                for (const auto& entry : sparse.named())
                    named.push_back(entry.first);
                // Goes over all bands, not just total, and upwards, so named() must give its
                // entries in ascending order of band.
                for (int k = 0; k < bands; ++k)
                    if (dense.line[k] != 0)
                        expectedNamed.push_back(k);
                ASSERT_EQ(named, expectedNamed);
            }
            }
        }
    }
}

} // namespace
