// The indexed lookup against the plain one: a scan from the first entry that
// compares every entry in document order, kept here as the reference. Many
// generated catalogues (shadowed names, overlapping prefixes and suffixes,
// every designator, windows, ranges, faulty entries) and several sensors'
// bands; every name must give the same result, record, cursor, scratch
// headers, messages, exit status and sensor left loaded. Each run of names
// goes through a forked child, once per implementation, so that faults and
// sensor messages compare too.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "catalogueIndex.h"
#include "catalogue_fixtures.h"
#include "child_process.h"
#include "kesinfo.h"
#include "kesinfo_catalogue.hpp"
#include "kesinfo_internal.h"
#include "test_support.h"

namespace {

using Random = std::mt19937;

// The plain lookup: findProductInfo as a scan over every entry.
int referenceLookup(const char* name, int sensorId, productInfo_str* info) {
    // The default chlorophyll names of the sensors the test uses.
    struct Default {
        int sensorId;
        const char* name;
    } const defaults[] = {
        {0, "chl_oc4"}, {6, "chl_oc3"}, {7, "chl_oc3"}, {9, "chl_oc4"}, {30, "chl_oc4"}};
    bool ocx = std::strcmp(name, "chl_ocx") == 0;
    const char* search = name;
    if (ocx)
        for (const Default& d : defaults)
            if (d.sensorId == sensorId)
                search = d.name;
    initXmlFile();
    findFirstAlgorithmHeader();
    int value = -1;
    while (!compareAlgorithmHeader(search, sensorId, &value))
        if (!findNextAlgorithmHeader())
            return 0;
    readProduct(value);
    readAlgorithm(value);
    copyProductInfo(info, kesinfo::catalogueState().algorithmRecord);
    if (ocx) {
        std::free(info->suffix);
        info->suffix = strdup("_ocx");
    }
    return 1;
}

std::string pick(Random& random, const std::vector<std::string>& pool) {
    return pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(random)];
}

bool chance(Random& random, double p) {
    return std::bernoulli_distribution(p)(random);
}

const std::vector<std::string> productNames = {"a", "ab", "abc", "a_b",   "chl",
                                               "x", "",   " a ", "a_443", "a_4"};
const std::vector<std::string> algorithmNames = {"", "oc3", "oc4", "b", "_", "x3"};
const std::vector<std::string> prefixes = {"a_", "ab", "", "chl_", " a_ ", "a", "x_", "a_4"};
const std::vector<std::string> suffixes = {"", "_b", "_x3", "b", "_oc3", "3", " _b "};
const std::vector<std::string> designators = {"none", "band", "int",      "uv",       "visible",
                                              "nir",  "swir", "emissive", " visible "};
const std::vector<std::string> illegalDesignators = {"red", "", "UV"};
const std::vector<std::string> middles = {"",     "443",  "412",         "865", "3960", "11000",
                                          "-5",   "0443", "44x",         "1",   "555",  "670",
                                          "2130", "1240", "99999999999", "400", "725"};
const std::vector<int> bandPool = {400, 412,  443,  490,  555,  670,  725,
                                   865, 1240, 2130, 3000, 3960, 11000};

// The kinds of fault a generated catalogue may hold, one at most.
enum class Fault {
    none,
    productDesignator,
    algorithmDesignator,
    noAlgorithm,
    units,
    category,
    description
};

std::string filler(Random& random) {
    return chance(random, 0.15) ? "<note>n</note>" : "";
}

std::string rangeElements(Random& random) {
    std::string out;
    int count = std::uniform_int_distribution<int>(0, 2)(random);
    for (int i = 0; i < count; ++i) {
        std::string attributes;
        int kind = std::uniform_int_distribution<int>(0, 3)(random);
        int low = chance(random, 0.5) ? 300 : 440;
        if (kind == 1 || kind == 3)
            attributes += " min=\"" + std::to_string(low) + "\"";
        if (kind == 2 || kind == 3)
            attributes += " max=\"" + std::to_string(low + 200) + "\"";
        out += "<range" + attributes + "><validMin>" + std::to_string(i + kind) +
               "</validMin><displayMax>" + std::to_string(10 * kind) + "</displayMax></range>";
    }
    return out;
}

std::string designatorElements(Random& random, double p, Fault fault, bool* faultPlaced) {
    std::string out;
    int count = chance(random, p) ? std::uniform_int_distribution<int>(1, 2)(random) : 0;
    for (int i = 0; i < count; ++i)
        out += "<paramDesignator>" + pick(random, designators) + "</paramDesignator>";
    if (fault != Fault::none && !*faultPlaced && chance(random, 0.08)) {
        out += "<paramDesignator>" + pick(random, illegalDesignators) + "</paramDesignator>";
        *faultPlaced = true;
    }
    return out;
}

std::string generateCatalogue(Random& random, Fault fault) {
    std::string xml = "<?xml version=\"1.0\"?>\n<products>\n";
    int products = std::uniform_int_distribution<int>(3, 14)(random);
    bool placed = false;
    for (int p = 0; p < products; ++p) {
        bool last = p == products - 1;
        auto here = [&](Fault f) {
            // The fault goes somewhere, the last product at the latest.
            if (fault != f || placed || !(last || chance(random, 0.15)))
                return false;
            placed = true;
            return true;
        };
        std::string body;
        if (!here(Fault::units))
            body += "<units> u" + std::to_string(p) + " </units>";
        body += filler(random);
        if (!here(Fault::category))
            body += "<category>c</category>";
        if (chance(random, 0.3))
            body += pick(random, {"<type>ubyte</type>", "<type>float</type>", "<type>uint</type>"});
        if (chance(random, 0.3))
            body += "<reference>r" + std::to_string(p) + "</reference>";
        if (chance(random, 0.2))
            body += "<comment> c </comment><standardName>s</standardName>";
        body += designatorElements(
            random, 0.5, fault == Fault::productDesignator ? fault : Fault::none, &placed);
        body += rangeElements(random);
        int algorithms =
            here(Fault::noAlgorithm) ? 0 : std::uniform_int_distribution<int>(1, 4)(random);
        for (int a = 0; a < algorithms; ++a) {
            std::string algorithm;
            if (chance(random, 0.25))
                algorithm += "<prefix>" + pick(random, prefixes) + "</prefix>";
            algorithm += filler(random);
            if (chance(random, 0.25))
                algorithm += "<suffix>" + pick(random, suffixes) + "</suffix>";
            algorithm += designatorElements(
                random, 0.3, fault == Fault::algorithmDesignator ? fault : Fault::none, &placed);
            if (!here(Fault::description))
                algorithm += "<description>D p" + std::to_string(p) + " a" + std::to_string(a) +
                             (chance(random, 0.5) ? " at %d" : "") + "</description>";
            if (chance(random, 0.3))
                algorithm += "<fillValue>" + std::to_string(a) + "</fillValue>";
            if (chance(random, 0.25))
                algorithm += pick(random, {"<units>au</units>", "<reference>ar</reference>",
                                           "<comment>ac</comment>", "<type>byte</type>"});
            if (chance(random, 0.3))
                algorithm += "<prod_ix>" + std::to_string(p * 10 + a) + "</prod_ix>";
            algorithm += rangeElements(random);
            std::string name =
                chance(random, 0.85) ? " name=\"" + pick(random, algorithmNames) + "\"" : "";
            body += "<algorithm" + name + ">" + algorithm + "</algorithm>" + filler(random);
        }
        std::string name =
            chance(random, 0.95) ? " name=\"" + pick(random, productNames) + "\"" : "";
        xml += "<product" + name + ">" + body + "</product>\n";
        if (chance(random, 0.1))
            xml += "<group/>\n";
    }
    return xml + "</products>\n";
}

std::string bandsFile(Random& random) {
    std::vector<int> bands;
    for (int band : bandPool)
        if (chance(random, 0.5))
            bands.push_back(band);
    if (bands.empty())
        bands.push_back(443);
    std::string text = "Nbands = " + std::to_string(bands.size()) + "\n";
    for (std::size_t i = 0; i < bands.size(); ++i)
        text += "Lambda(" + std::to_string(i + 1) + ") = " + std::to_string(bands[i]) + "\n";
    return text;
}

// Sensors 7, 0, 30 and (through the sensor directory) 6 have bands; 9 has no
// file, so every query for it prints a message; 40 is no sensor at all.
const int sensorIds[] = {7, 0, 30, 6, 9, 40};

struct Query {
    std::string name;
    int sensorId;
    bool walkAfter; // a getNextProductInfo after the lookup
};

std::vector<Query> generateQueries(Random& random, int count) {
    std::vector<Query> queries;
    for (int i = 0; i < count; ++i) {
        Query q;
        q.sensorId = sensorIds[std::uniform_int_distribution<int>(0, 5)(random)];
        if (chance(random, 0.05) && q.sensorId != 40) {
            q.name = "chl_ocx";
        } else if (chance(random, 0.6)) {
            // The shapes that the entries' default prefixes and suffixes take.
            std::string product = pick(random, productNames);
            if (product == " a ")
                product = "a";
            int shape = std::uniform_int_distribution<int>(0, 3)(random);
            std::string middle = "_" + pick(random, middles);
            std::string algorithm = "_" + pick(random, algorithmNames);
            q.name = product + (shape == 0   ? algorithm
                                : shape == 1 ? ""
                                : shape == 2 ? middle
                                             : middle + algorithm);
        } else {
            std::string head = chance(random, 0.5)
                                   ? pick(random, productNames) + (chance(random, 0.6) ? "_" : "")
                                   : pick(random, prefixes);
            q.name = head + (chance(random, 0.6) ? pick(random, middles) : "") +
                     (chance(random, 0.5)
                          ? (chance(random, 0.5) ? "_" : "") + pick(random, algorithmNames)
                          : pick(random, suffixes));
            if (chance(random, 0.05) && !q.name.empty())
                q.name.pop_back();
        }
        q.walkAfter = chance(random, 0.1);
        queries.push_back(q);
    }
    return queries;
}

// Offsets in the file stand for nodes, -1 for the empty handle.
long offsetOf(pugi::xml_node node) {
    return node ? static_cast<long>(node.offset_debug()) : -1;
}

const char* text(const char* s) {
    return s != nullptr ? s : "(null)";
}

void printHeaders(const char* what, const productInfo_str* r) {
    if (r == nullptr) {
        std::printf("%s none\n", what);
        return;
    }
    std::printf("%s %s|%s|%s|%d|%d|%s|%s\n", what, text(r->productName), text(r->paramDesignator),
                text(r->prefix), r->paramWaveMin, r->paramWaveMax, text(r->suffix),
                text(r->algorithmName));
}

// Runs the queries with `lookup` and prints everything a caller could see
// after each: result, record, cursor, scratch headers, sensor recorded.
void runQueries(const std::vector<Query>& queries, int preloadSensor,
                int (*lookup)(const char*, int, productInfo_str*)) {
    kesinfo::resetCatalogueState();
    kesinfo::resetSensorInfoState();
    if (preloadSensor >= 0)
        rdsensorinfo(preloadSensor, 0, "Nbands", nullptr);
    Record record;
    Record walked;
    for (const Query& q : queries) {
        std::printf("== %s @%d\n", q.name.c_str(), q.sensorId);
        int result = lookup(q.name.c_str(), q.sensorId, record.info);
        std::printf("result %d\n", result);
        printProductInfo(getProductNameFull(record.info), record.info);
        kesinfo::CatalogueState state = kesinfo::catalogueState();
        std::printf("cursor %ld %ld\n", offsetOf(state.product), offsetOf(state.algorithm));
        printHeaders("product", state.productRecord);
        printHeaders("algorithm", state.algorithmRecord);
        std::printf("sensor %d\n", kesinfo::recordedSensor());
        if (q.walkAfter) {
            int next = getNextProductInfo(walked.info);
            std::printf("next %d %s\n", next, getProductNameFull(walked.info));
        }
        std::fflush(stdout);
    }
}

struct BothRuns {
    ChildResult reference;
    ChildResult indexed;
};

BothRuns runBoth(const std::vector<Query>& queries, int preloadSensor) {
    return {runInChild([&] { runQueries(queries, preloadSensor, referenceLookup); }),
            runInChild([&] { runQueries(queries, preloadSensor, findProductInfo); })};
}

class IndexedLookup : public CatalogueRootTest {};

TEST_F(IndexedLookup, GivesWhatTheScanGivesOnGeneratedCatalogues) {
    constexpr int catalogues = 120;
    int faultsMet = 0;
    int matches = 0;
    for (int c = 0; c < catalogues; ++c) {
        Random random(9000 + c);
        // Every third catalogue holds one fault, of each kind in turn.
        Fault fault = c % 3 == 2 ? static_cast<Fault>(1 + (c / 3) % 6) : Fault::none;
        std::string xml = generateCatalogue(random, fault);
        SCOPED_TRACE("catalogue " + std::to_string(c) + ":\n" + xml);
        install(xml);
        root.write("modis/aqua/kelvo_sensor_info.dat", bandsFile(random));
        root.write("modis/kelvo_sensor_info.dat", bandsFile(random));
        root.write("seawifs/kelvo_sensor_info.dat", bandsFile(random));
        root.write("oci/kelvo_sensor_info.dat", bandsFile(random));
        // Faults end a run early, so faulty catalogues get several short runs.
        int runs = fault == Fault::none ? 1 : 5;
        for (int r = 0; r < runs; ++r) {
            std::vector<Query> queries = generateQueries(random, fault == Fault::none ? 120 : 25);
            int preload = chance(random, 0.5) ? sensorIds[r % 4] : -1;
            BothRuns run = runBoth(queries, preload);
            ASSERT_EQ(run.indexed.status, run.reference.status);
            ASSERT_EQ(run.indexed.out, run.reference.out);
            ASSERT_EQ(run.indexed.err, run.reference.err);
            faultsMet += run.reference.status != 0;
            for (std::size_t at = 0;
                 (at = run.reference.out.find("result 1", at)) != std::string::npos; ++at)
                ++matches;
        }
    }
    // The generator must reach what the test is about.
    EXPECT_GT(faultsMet, 20);
    EXPECT_GT(matches, 1000);
}

// A hand-made case for each way the index could go wrong, all compared with
// the scan in one run: an entry shadowed by an earlier one of the same name,
// a parameterised entry before a fixed one that spells the same name, and an
// answer beyond the part of the catalogue that earlier lookups scanned.
TEST_F(IndexedLookup, ShadowedNamesAndLaterAnswersMatchTheScan) {
    install("<products>"
            "<product name=\"a\"><units>u</units><category>c</category>"
            "<paramDesignator>visible</paramDesignator>"
            "<algorithm><description>wave %d</description></algorithm>"
            "<algorithm name=\"b\"><description>first b %d</description></algorithm></product>"
            "<product name=\"a_443\"><units>u</units><category>c</category>"
            "<algorithm><suffix/><description>fixed</description></algorithm></product>"
            "<product name=\"a\"><units>u</units><category>c</category>"
            "<paramDesignator>band</paramDesignator>"
            "<algorithm name=\"b\"><description>second b %d</description></algorithm>"
            "<algorithm name=\"c\"><description>late c %d</description></algorithm></product>"
            "</products>");
    root.write("modis/aqua/kelvo_sensor_info.dat", "Nbands = 1\nLambda(1) = 443\n");
    std::vector<Query> queries;
    for (const char* name : {"a_443", "a_412", "a_443_b", "a_412_b", "a_7_c", "a_7_b", "a_443",
                             "a_", "a_412", "nothing", "a_7_c"})
        for (int sensor : {7, 9})
            queries.push_back({name, sensor, true});
    BothRuns run = runBoth(queries, -1);
    EXPECT_EQ(run.indexed.status, 0);
    EXPECT_EQ(run.indexed.out, run.reference.out);
    EXPECT_EQ(run.indexed.err, run.reference.err);
    EXPECT_NE(run.reference.out.find("description=wave 443\n"), std::string::npos);
    EXPECT_NE(run.reference.out.find("description=fixed\n"), std::string::npos);
    EXPECT_NE(run.reference.out.find("description=second b 412\n"), std::string::npos);
}

// A walk reuses what the step before it read (the product's full read, the
// algorithm's children, the product's texts in the algorithm record, the
// caller's blocks); the plain walk forgets all of that before every step and
// copies into a fresh record. A caller that changes its record between steps
// (a shorter text in place, a new block, a null) must still get each entry
// as the plain walk gives it.
void walkEntries(bool plain, std::uint32_t seed) {
    Random random(seed);
    kesinfo::resetCatalogueState();
    Record kept;
    auto step = [&](bool first) {
        if (plain)
            kesinfo::forgetEntryReads();
        Record fresh;
        productInfo_str* info = plain ? fresh.info : kept.info;
        int more = 1;
        if (first)
            getFirstProductInfo(info);
        else
            more = getNextProductInfo(info);
        std::printf("step %d\n", more);
        if (more == 1)
            printProductInfo(getProductNameFull(info), info);
        printHeaders("product", kesinfo::catalogueState().productRecord);
        printHeaders("algorithm", kesinfo::catalogueState().algorithmRecord);
        std::fflush(stdout);
        // What a caller may do to its own record between two steps.
        char** fields[] = {&kept.info->description, &kept.info->units, &kept.info->prefix,
                           &kept.info->suffix, &kept.info->reference};
        char** field = fields[std::uniform_int_distribution<int>(0, 4)(random)];
        int change = std::uniform_int_distribution<int>(0, 5)(random);
        if (change == 0 && *field != nullptr && (*field)[0] != '\0')
            (*field)[std::strlen(*field) / 2] = '\0';
        else if (change == 1) {
            std::free(*field);
            *field = strdup(chance(random, 0.5) ? "x" : "a much longer text than any entry's");
        } else if (change == 2) {
            std::free(*field);
            *field = nullptr;
        }
        return more;
    };
    step(true);
    while (step(false) == 1) {
    }
}

TEST_F(IndexedLookup, WalkGivesWhatFreshReadsGive) {
    int entries = 0;
    for (int c = 0; c < 60; ++c) {
        Random random(5000 + c);
        Fault fault = c % 4 == 3 ? static_cast<Fault>(1 + (c / 4) % 6) : Fault::none;
        std::string xml = generateCatalogue(random, fault);
        SCOPED_TRACE("catalogue " + std::to_string(c) + ":\n" + xml);
        install(xml);
        auto seed = static_cast<std::uint32_t>(random());
        ChildResult reference = runInChild([&] { walkEntries(true, seed); });
        ChildResult walked = runInChild([&] { walkEntries(false, seed); });
        ASSERT_EQ(walked.status, reference.status);
        ASSERT_EQ(walked.out, reference.out);
        ASSERT_EQ(walked.err, reference.err);
        for (std::size_t at = 0; (at = reference.out.find("step 1", at)) != std::string::npos; ++at)
            ++entries;
    }
    EXPECT_GT(entries, 300);
}

// A cold lookup reads each entry's index record from the document, without
// the header readers; the records must be those that the headers give, read
// here by a walk of the headers as the reference. A wrong window or key that
// lets more names through costs only time, which the comparisons of lookups
// cannot see.
TEST_F(IndexedLookup, ScannedEntriesAreThoseTheHeadersGive) {
    std::size_t compared = 0;
    for (int c = 0; c < 80; ++c) {
        Random random(7000 + c);
        std::string xml = generateCatalogue(random, Fault::none);
        SCOPED_TRACE("catalogue " + std::to_string(c) + ":\n" + xml);
        install(xml);
        kesinfo::resetCatalogueState();
        kesinfo::CatalogueIndex reference;
        initXmlFile();
        findFirstAlgorithmHeader();
        do {
            kesinfo::CatalogueState state = kesinfo::catalogueState();
            const productInfo_str* h = state.algorithmRecord;
            ASSERT_TRUE(kesinfo::addEntry(&reference, state.algorithm, h->prefix, h->suffix,
                                          h->paramDesignator, h->paramWaveMin, h->paramWaveMax));
        } while (findNextAlgorithmHeader() == 1);
        Record record;
        ASSERT_EQ(findProductInfo("\x01 no entry", 7, record.info), 0);
        const std::vector<kesinfo::IndexedEntry>& scanned = kesinfo::catalogueIndex().entries;
        ASSERT_EQ(scanned.size(), reference.entries.size());
        for (std::size_t i = 0; i < scanned.size(); ++i) {
            const kesinfo::IndexedEntry& s = scanned[i];
            const kesinfo::IndexedEntry& r = reference.entries[i];
            SCOPED_TRACE("entry " + std::to_string(i));
            EXPECT_EQ(s.algorithm, r.algorithm);
            EXPECT_EQ(s.kind, r.kind);
            EXPECT_EQ(s.key, r.key);
            EXPECT_EQ(s.prefixLength, r.prefixLength);
            EXPECT_EQ(s.suffixLength, r.suffixLength);
            if (r.kind != kesinfo::EntryKind::fixed) {
                EXPECT_EQ(s.suffixHash, r.suffixHash);
            }
            if (r.kind == kesinfo::EntryKind::wave) {
                EXPECT_EQ(s.waveMin, r.waveMin);
                EXPECT_EQ(s.waveMax, r.waveMax);
            }
        }
        compared += scanned.size();
    }
    EXPECT_GT(compared, 500u);
    kesinfo::resetCatalogueState();
}

TEST_F(IndexedLookup, GoesWithTheCatalogue) {
    install("<products><product name=\"a\"><units>u</units><category>c</category>"
            "<algorithm name=\"x\"><description>A</description></algorithm></product>"
            "</products>");
    kesinfo::resetCatalogueState();
    Record record;
    ASSERT_EQ(findProductInfo("nothing", 7, record.info), 0);
    EXPECT_GT(kesinfo::catalogueIndexBytes(), 0u);
    kesinfoReload();
    EXPECT_EQ(kesinfo::catalogueIndexBytes(), 0u);
    install("<products><product name=\"b\"><units>u</units><category>c</category>"
            "<algorithm name=\"x\"><description>B</description></algorithm></product>"
            "</products>");
    EXPECT_EQ(findProductInfo("a_x", 7, record.info), 0);
    ASSERT_EQ(findProductInfo("b_x", 7, record.info), 1);
    EXPECT_STREQ(record.info->description, "B");
    kesinfo::resetCatalogueState();
}

} // namespace
