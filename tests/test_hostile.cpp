// Hostile inputs: data roots, names, templates, characteristics files, sensor
// ids and XML files made to break the library. Each case states the outcome
// the library gives, which is one its contract allows: an answer, no answer,
// or its message and status 1. None may crash or draw a sanitizer report.
// Everything that reads a data root runs in a child with fresh process-wide
// state, so the executable may also be run whole.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "catalogue_fixtures.h"
#include "child_process.h"
#include "descriptionTemplate.h"
#include "kesinfo.h"
#include "kesinfo_internal.h"
#include "test_support.h"

// Under AddressSanitizer, an allocation that cannot be had returns null, as
// it does without the sanitizer, so that the library's own handling of a
// failed allocation is what runs, not the sanitizer's abort.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}

namespace {

constexpr int kSeaWiFS = 0;
constexpr int kModisAqua = 7;
const char* const kSeaWiFSFile = "seawifs/kelvo_sensor_info.dat";
const char* const kModisAquaFile = "modis/aqua/kelvo_sensor_info.dat";

// Runs `body` in a child whose KESDATAROOT is `root` and whose process-wide
// state starts as in a new process; one that runs longer than `timeout`
// seconds is killed.
ChildResult inFreshChild(const std::string& root, const std::function<void()>& body,
                         unsigned timeout = 60) {
    return runInChild(
        [&] {
            setenv("KESDATAROOT", root.c_str(), 1);
            kesinfo::resetCatalogueState();
            kesinfo::resetSensorInfoState();
            body();
        },
        timeout);
}

// Replaces each library source name (such as catalogue/productInfo.cpp, as
// messages name it) with "{src}" and each " Line <n>" or " line <n>" with
// " Line N", so that messages compare exactly but for where in the library
// they come from.
std::string normalised(std::string text) {
    for (const char* folder : {"catalogue/", "metadata/", "sensor/", "support/"}) {
        const std::string source = folder;
        for (std::size_t at = 0; (at = text.find(source, at)) != std::string::npos; ++at) {
            if (at > 0 && text[at - 1] != ' ')
                continue;
            std::size_t end = text.find_first_of(" :", at);
            text.replace(at, (end == std::string::npos ? text.size() : end) - at, "{src}");
        }
    }
    for (const char* word : {" Line ", " line "}) {
        for (std::size_t at = 0; (at = text.find(word, at)) != std::string::npos;) {
            std::size_t end = at + 6;
            while (end < text.size() && text[end] >= '0' && text[end] <= '9')
                ++end;
            text.replace(at, end - at, " Line N");
            at += 7;
        }
    }
    return text;
}

bool startsWith(const std::string& text, const std::string& head) {
    return text.compare(0, head.size(), head) == 0;
}

// The three XML readers and the characteristics query, each run once; what
// it answers is printed. A fault ends the child with the library's message.
struct Reader {
    const char* name;
    std::function<void()> run;
};

const Reader readers[] = {
    {"catalogue",
     [] {
         Record record;
         getFirstProductInfo(record.info);
         std::printf("first=%s\n", getProductNameFull(record.info));
     }},
    {"doi",
     [] {
         const char* doi = getDOI("P", "S", "L", "U", "1");
         std::printf("doi=%s\n", doi != nullptr ? doi : "(none)");
     }},
    {"keywords",
     [] {
         const char* keywords = getGCMDKeywords("U");
         std::printf("keywords=%s\n", keywords != nullptr ? keywords : "(none)");
     }},
    {"sensor", [] { std::printf("Nbands=%d\n", rdsensorinfo(kSeaWiFS, 0, "Nbands", nullptr)); }},
};

const Reader& reader(const std::string& name) {
    for (const Reader& r : readers)
        if (name == r.name)
            return r;
    throw std::invalid_argument(name);
}

// ---- Data roots -------------------------------------------------------------

// A data root of 5,000 characters cannot form any path of the library's
// 1024-character buffers. The catalogue refuses it with its own message and
// status 1 (a cut path would name another file); the characteristics query
// reports it and returns -1; the metadata tables compose their paths at full
// length, which the file system refuses, so their load-failure message ends
// the process with status 1.
TEST(HostileDataRoot, RootOf5000CharactersIsRefusedByEveryReader) {
    const std::string root = "/" + std::string(4999, 'r');
    struct Case {
        const char* reader;
        int status;
        std::string head; // the output begins with this
    } cases[] = {
        {"catalogue", 1,
         "-E- {src} Line N: KESDATAROOT is too long for the product XML file path "
         "(5000 characters, at most 1004)\n"},
        {"doi", 1, "-E- {src} Line N: Can not load " + root + "/common/doi.xml.  "},
        {"keywords", 1, "-E- {src} Line N: Can not load " + root + "/common/GCMDKeywords.xml.  "},
        {"sensor", 0,
         "-E- {src}: KESDATAROOT is too long for a path of at most 1023 characters.\n"
         "Nbands=-1\n"},
    };
    for (const Case& c : cases) {
        ChildResult r = inFreshChild(root, reader(c.reader).run);
        EXPECT_EQ(r.status, c.status) << c.reader;
        EXPECT_TRUE(startsWith(normalised(r.out), c.head)) << c.reader << ": " << r.out;
    }
    // The evaluation tree makes the path longer still.
    ChildResult eval = inFreshChild(root, [] {
        std::printf("%d\n", rdsensorinfo(kSeaWiFS, KESINFO_EVAL_TREE, "iwave", nullptr));
    });
    EXPECT_EQ(normalised(eval.out),
              "-E- {src}: KESDATAROOT is too long for a path of at most 1023 characters.\n-1\n");
}

// An empty data root is used unchanged, so every path starts at the file
// system's root, where no data file lies: the XML readers end the process
// with their load-failure messages, the characteristics query reports the
// file it could not open on standard error and returns -1.
TEST(HostileDataRoot, EmptyRootLooksAtTheFileSystemRoot) {
    struct Case {
        const char* reader;
        int status;
        std::string head;
    } cases[] = {
        {"catalogue", 1,
         "{src} Line N: could not open product XML file = /common/product.xml\n    "},
        {"doi", 1, "-E- {src} Line N: Can not load /common/doi.xml.  "},
        {"keywords", 1, "-E- {src} Line N: Can not load /common/GCMDKeywords.xml.  "},
        {"sensor", 0, "Nbands=-1\n"},
    };
    for (const Case& c : cases) {
        ChildResult r = inFreshChild("", reader(c.reader).run);
        EXPECT_EQ(r.status, c.status) << c.reader;
        EXPECT_TRUE(startsWith(normalised(r.out), c.head)) << c.reader << ": " << r.out;
    }
    ChildResult sensor = inFreshChild("", reader("sensor").run);
    EXPECT_EQ(normalised(sensor.err),
              "-E- {src} Line N: unable to open /seawifs/kelvo_sensor_info.dat for reading\n");
}

// ---- Catalogue names and descriptions -----------------------------------------

const std::string longName(700, 'n');
const std::string longPrefix(650, 'p');
const std::string longSuffix(620, 's');
const std::string longDescription(640, 'd');

std::string product(const std::string& name, const std::string& designator,
                    const std::string& algorithm) {
    return "<product name=\"" + name + "\"><units>u</units><category>c</category>" +
           (designator.empty() ? "" : "<paramDesignator>" + designator + "</paramDesignator>") +
           "<algorithm" + algorithm + "</algorithm></product>\n";
}

class HostileCatalogue : public ::testing::Test {
  protected:
    void SetUp() override {
        root.write(kModisAquaFile, "Nbands = 4\nLambda(1) = 412\nLambda(2) = 443\nLambda(3) = 488\n"
                                   "Lambda(4) = 3750\n");
        root.write("common/product.xml",
                   "<products>\n" +
                       product(longName, "",
                               " name=\"alg\"><description>" + longDescription + "</description>") +
                       product("w", "visible",
                               "><prefix>" + longPrefix + "</prefix><suffix>" + longSuffix +
                                   "</suffix><description>" + longDescription +
                                   " at %d nm</description>") +
                       product("b", "band", "><description>band %d</description>") +
                       product("h", "visible", "><description>%s %n %*d %d%% %</description>") +
                       "</products>\n");
    }

    // Looks `name` up for MODIS-Aqua and prints what was found.
    static void lookUp(const std::string& name) {
        Record record;
        int found = findProductInfo(name.c_str(), kModisAqua, record.info);
        std::printf("found=%d", found);
        if (found == 1)
            std::printf(" prod_ix=%d description=%zu:%s full=%zu", record.info->prod_ix,
                        std::strlen(record.info->description),
                        record.info->description + std::strlen(record.info->description) -
                            std::min<std::size_t>(std::strlen(record.info->description), 10),
                        std::strlen(getProductNameFull(record.info)));
        std::printf("\n");
    }

    TempDataRoot root;
};

// Names, prefixes, suffixes and descriptions of 620 to 700 characters are
// kept and compared at full length: nothing is cut but the full name that
// getProductNameFull composes in its 512-byte buffer, which ends after 511
// characters (so the cut name denotes no entry). A parameter of more than 511
// digits matches no entry.
TEST_F(HostileCatalogue, NamesAndDescriptionsOver600CharactersAreKeptWhole) {
    ChildResult r = inFreshChild(root.path(), [] {
        Record record;
        getFirstProductInfo(record.info);
        const std::string full = getProductNameFull(record.info);
        std::printf("walk productName=%zu prefix=%zu suffix=%s description=%zu titleFormat=%zu "
                    "full=%zu cut=%d\n",
                    std::strlen(record.info->productName), std::strlen(record.info->prefix),
                    record.info->suffix, std::strlen(record.info->description),
                    std::strlen(record.info->titleFormat), full.size(),
                    full == (longName + "_alg").substr(0, 511));
        lookUp(longName + "_alg");
        lookUp(full);
        lookUp(longPrefix + "443" + longSuffix);
        lookUp(longPrefix + "444" + longSuffix);
        lookUp("b_" + std::string(600, '7'));
        lookUp("b_7");
    });
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "walk productName=700 prefix=700 suffix=_alg description=640 titleFormat=640 "
                     "full=511 cut=1\n"
                     "found=1 prod_ix=-1 description=640:dddddddddd full=511\n"
                     "found=0\n"
                     "found=1 prod_ix=443 description=650: at 443 nm full=511\n"
                     "found=0\n"
                     "found=0\n"
                     "found=1 prod_ix=7 description=6:band 7 full=3\n");
}

// A template's conversions other than its first integer conversion stay as
// written, "%%" gives "%", and a trailing "%" stays: no template can make the
// expansion read more than the one parameter value.
TEST_F(HostileCatalogue, DescriptionTemplateWithHostileConversionsInALookup) {
    ChildResult r = inFreshChild(root.path(), [] {
        Record record;
        int found = findProductInfo("h_443", kModisAqua, record.info);
        std::printf("%d %s\n", found, record.info->description);
    });
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "1 %s %n %*d 443% %\n");
}

// ---- Description templates -------------------------------------------------------

// The expansion on its own: one integer conversion (with printf's flags,
// width and precision) takes the value; everything else is literal text; a
// result longer than the template plus 64 characters is cut there.
TEST(HostileTemplate, OnlyTheFirstIntegerConversionTakesTheValue) {
    struct Case {
        const char* templ;
        int value;
        std::string expanded;
    } cases[] = {
        {"%s at %d nm", 443, "%s at 443 nm"},
        {"%n%d", 1, "%n1"},
        {"%*d|%d", 5, "%*d|5"},
        {"100%% at %d", 7, "100% at 7"},
        {"%d %i %d %u %x", 412, "412 %i %d %u %x"},
        {"%i then %d", -2147483647 - 1, "-2147483648 then %d"},
        {"band %d%", 3, "band 3%"},
        {"%", 0, "%"},
        {"%%%", 0, "%%"},
        {"%ld %lld %hd %c %p %f %d", 9, "%ld %lld %hd %c %p %f 9"},
        {"%+05d|%-4d|% .3i", 42, "+0042|%-4d|% .3i"},
        {"%-4d|", -1, "-1  |"},
        {"%99999d", 1, std::string(7 + 64, ' ')},
        {"%2147483648d", 1, std::string(12 + 64, ' ')},
        {"%.99999d", 1, std::string(8 + 64, '0')},
    };
    for (const Case& c : cases) {
        char* expanded = kesinfo::expandDescription(c.templ, c.value);
        EXPECT_EQ(expanded, c.expanded) << c.templ;
        std::free(expanded);
    }
}

// ---- Characteristics files -----------------------------------------------------

class HostileSensorFile : public ::testing::Test {
  protected:
    std::string path() const { return root.path() + "/" + kSeaWiFSFile; }

    // Loads `content` as the SeaWiFS file and prints the counts and, after a
    // successful load, the wavelengths and F0 of every band.
    ChildResult load(const std::string& content) {
        root.write(kSeaWiFSFile, content);
        return inFreshChild(root.path(), [] {
            int nbands = rdsensorinfo(kSeaWiFS, 0, "Nbands", nullptr);
            std::printf("Nbands=%d", nbands);
            if (nbands >= 0) {
                int total = nbands + rdsensorinfo(kSeaWiFS, 0, "NbandsIR", nullptr);
                float* fwave = nullptr;
                float* fo = nullptr;
                rdsensorinfo(kSeaWiFS, 0, "fwave", &fwave);
                rdsensorinfo(kSeaWiFS, 0, "Fobar", &fo);
                std::printf(" total=%d", total);
                for (int i = 0; i < total; ++i)
                    std::printf(" %g/%g", double{fwave[i]}, double{fo[i]});
            }
            std::printf("\n");
        });
    }

    TempDataRoot root;
};

// Band counts that are not a positive number fail the load with the Nbands
// message; one too large for the arrays fails it with the allocation
// message, before anything is allocated. The query returns -1; nothing ends.
TEST_F(HostileSensorFile, BadBandCountsFailTheLoad) {
    const std::string noCount = "-E- {src}: error find Nbands in " + path() + ".\nNbands=-1\n";
    struct Case {
        std::string content;
        std::string out;
    } cases[] = {
        {"Nbands = 0\nLambda(1) = 412\n", noCount},
        {"Nbands = -5\n", noCount},
        {"Nbands = many\n", noCount},
        {"Nbands = 2147483647\n",
         "-E- {src}: error allocating space for 2147483647 bands in sensor info.\nNbands=-1\n"},
        {"", noCount},
        {"# only comments\n#Nbands = 3\n# x = y\n", noCount},
        // A NUL ends the text of its line: this "Nbands" line holds no "=".
        {std::string("Nbands\0 = 3\n", 12), noCount},
    };
    for (const Case& c : cases) {
        ChildResult r = load(c.content);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(normalised(r.out), c.out) << c.content;
    }
}

// Keys that address bands outside the arrays are ignored, whichever count a
// later "Nbands" line gives: the arrays keep the size of the first count, and
// a greater later count is capped there. Lines of 10,000 characters are read
// as pieces of 79, each a line of its own, so a key that begins a piece is
// read. A NUL inside a line ends that line's text.
TEST_F(HostileSensorFile, KeysAndLinesOutsideTheArraysAreIgnored) {
    const std::string twoBands = "Nbands = 2\nLambda(1) = 412\nLambda(2) = 443\n";
    const std::string keyAtPiece = std::string(79, 'x') + "Lambda(1) = 500";
    struct Case {
        std::string content;
        std::string out;
    } cases[] = {
        {twoBands + "F0(0) = 1\nF0(-1) = 2\nF0(2147483648) = 3\nF0(3) = 4\nLambda(0) = 5\n"
                    "Lambda(-1) = 6\nLambda(3) = 7\nLambda(2147483648) = 8\nF0(2) = 9\n",
         "Nbands=2 total=2 412/0 443/9\n"},
        {twoBands + "Nbands = 5\nLambda(3) = 490\nF0(5) = 1\nF0(490) = 2\nF0(2) = 3\n",
         "Nbands=2 total=2 412/0 443/3\n"},
        {twoBands + "Nbands = 1\nF0(2) = 3\n", "Nbands=1 total=1 412/0\n"},
        {"Nbands = 2\n" + keyAtPiece + std::string(10000 - keyAtPiece.size(), ' ') + "\n#" +
             std::string(9999, 'c') + "\n" + std::string(10000, '=') + "\nLambda(2) = 443\n",
         "Nbands=2 total=2 500/0 443/0\n"},
        {std::string("Nbands = 2\nLambda(1) = 41\0"
                     "9\nLambda(2) = 443\n",
                     44),
         "Nbands=2 total=2 41/0 443/0\n"},
    };
    for (const Case& c : cases) {
        ChildResult r = load(c.content);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.out) << c.content.substr(0, 200);
    }
}

// parseline on a line of 10,000 characters, with buffers exactly as long as
// the line, writes within them.
TEST(HostileParseline, LongLineFitsBuffersAsLongAsTheLine) {
    const std::string line = "  " + std::string(5000, 'k') + " = " + std::string(4995, 'v');
    std::vector<char> key(line.size()), value(line.size());
    parseline(line.c_str(), key.data(), value.data());
    EXPECT_EQ(std::string(key.data()), std::string(5000, 'k'));
    EXPECT_EQ(std::string(value.data()), std::string(4995, 'v'));
    const std::string equals(10000, '=');
    std::vector<char> key2(equals.size()), value2(equals.size());
    parseline(equals.c_str(), key2.data(), value2.data());
    EXPECT_EQ(std::string(key2.data()), "");
    EXPECT_EQ(std::string(value2.data()), std::string(9999, '='));
}

// ---- Sensor ids ----------------------------------------------------------------

// Ids outside 0 to 36: the registry answers null or -1; the characteristics
// query reports the id and returns -1 without composing a path or storing a
// pointer; "chl_ocx" ends the process with the default-chlorophyll message;
// a "wave" name finds no entry (the sensor has no wavelengths), while names
// that need no wavelength are found whatever the sensor.
TEST_F(HostileCatalogue, SensorIdsOutsideTheTableAreRefusedEverywhere) {
    for (int id : {-1, 37, 1000}) {
        EXPECT_EQ(sensorId2SensorName(id), nullptr) << id;
        EXPECT_EQ(sensorId2InstrumentName(id), nullptr) << id;
        EXPECT_EQ(sensorId2PlatformName(id), nullptr) << id;
        EXPECT_EQ(sensorId2SensorDir(id), nullptr) << id;
        EXPECT_EQ(sensorId2SubsensorId(id), -1) << id;
        EXPECT_EQ(subsensorId2SubsensorDir(id), nullptr) << id;
        EXPECT_EQ(sensorName2SensorId(std::to_string(id).c_str()), -1) << id;

        ChildResult query = inFreshChild(root.path(), [id] {
            void* untouched = &untouched;
            int withPointer = rdsensorinfo(id, 0, "iwave", &untouched);
            int withoutPointer = rdsensorinfo(id, KESINFO_EVAL_TREE, nullptr, nullptr);
            std::printf("%d %d %d\n", withPointer, withoutPointer, untouched == &untouched);
        });
        const std::string refused =
            "-E- {src}: " + std::to_string(id) + " is not a valid sensor id.\n";
        EXPECT_EQ(normalised(query.out), refused + refused + "-1 -1 1\n") << id;

        ChildResult chl = inFreshChild(root.path(), [id] {
            Record record;
            findProductInfo("chl_ocx", id, record.info);
        });
        EXPECT_EQ(chl.status, 1) << id;
        EXPECT_EQ(normalised(chl.out),
                  "{src} Line N: need a default chlorophyll algorithm for this sensor\n")
            << id;

        ChildResult lookups = inFreshChild(root.path(), [id] {
            Record record;
            int wave = findProductInfo("h_443", id, record.info);
            int band = findProductInfo("b_3", id, record.info);
            int none = findProductInfo((longName + "_alg").c_str(), id, record.info);
            std::printf("%d %d %d\n", wave, band, none);
        });
        EXPECT_EQ(lookups.status, 0) << id;
        // The wave lookup asks for the wavelengths and the infrared count.
        EXPECT_EQ(normalised(lookups.out), refused + refused + "0 1 1\n") << id;
    }
}

// ---- XML files -------------------------------------------------------------------

// The file of each XML reader, and a document that it reads in full, with
// `inner` inside an element that the reader passes over.
struct XmlTable {
    const char* reader;
    const char* file;
    std::string (*document)(const std::string& inner);
};

const XmlTable xmlTables[] = {
    {"catalogue", "common/product.xml",
     [](const std::string& inner) {
         return "<products><product name=\"p\"><units>u</units><category>c</category>"
                "<algorithm name=\"a\"><description>d</description>" +
                inner + "</algorithm></product></products>";
     }},
    {"doi", "common/doi.xml",
     [](const std::string& inner) {
         return "<EID name=\"10.1\"><platform name=\"P\"><sensor name=\"S\"><level name=\"L\">"
                "<suite name=\"U\"><version name=\"1\"/>" +
                inner + "</suite></level></sensor></platform></EID>";
     }},
    {"keywords", "common/GCMDKeywords.xml",
     [](const std::string& inner) {
         return "<GCMDKeywords><suite name=\"U\"><keyword>k</keyword>" + inner +
                "</suite></GCMDKeywords>";
     }},
};

std::string repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

// Documents that are not well formed end the process with the reader's
// load-failure message, and so does a file that is a directory.
TEST(HostileXml, MalformedFilesAndDirectoriesEndTheProcessWithTheLoadMessage) {
    const std::string malformed[] = {
        "",
        "<products><product name=\"p\">",
        "<EID name=\"x\"></platform></EID>",
        "<a>" + repeated("<b>", 100000),
        std::string("<EID name=\"\0\"/>", 15),
        "\xff\xfe<\0?\0",
    };
    for (const XmlTable& table : xmlTables) {
        TempDataRoot root;
        const std::string path = root.path() + "/" + table.file;
        const std::string head =
            std::string(table.reader) == "catalogue"
                ? "{src} Line N: could not open product XML file = " + path + "\n    "
                : "-E- {src} Line N: Can not load " + path + ".  ";
        for (const std::string& content : malformed) {
            root.write(table.file, content);
            ChildResult r = inFreshChild(root.path(), reader(table.reader).run);
            EXPECT_EQ(r.status, 1) << table.reader << ": " << content.substr(0, 60);
            EXPECT_TRUE(startsWith(normalised(r.out), head)) << table.reader << ": " << r.out;
        }
        std::filesystem::remove(path);
        std::filesystem::create_directories(path);
        ChildResult r = inFreshChild(root.path(), reader(table.reader).run);
        EXPECT_EQ(r.status, 1) << table.reader << " directory";
        EXPECT_TRUE(startsWith(normalised(r.out), head)) << table.reader << ": " << r.out;
    }
}

// With a size limit set, each XML reader ends the process with its
// load-failure message and the limit for a file one byte past it, and answers
// as before for a file at it.
TEST(HostileXml, FilesPastTheSizeLimitEndTheProcessWithTheLoadMessage) {
    for (const XmlTable& table : xmlTables) {
        TempDataRoot root;
        const std::string path = root.path() + "/" + table.file;
        const std::string text = table.document("");
        root.write(table.file, text);
        const long long size = static_cast<long long>(text.size());
        const bool catalogue = std::string(table.reader) == "catalogue";
        // The catalogue's message ends without a line feed, as it always has.
        const std::string head =
            catalogue ? "{src} Line N: could not open product XML file = " + path + "\n    "
                      : "-E- {src} Line N: Can not load " + path + ".  ";
        auto run = reader(table.reader).run;
        ChildResult at = inFreshChild(root.path(), [&] {
            kesinfoSetMaxFileSize(size);
            run();
        });
        EXPECT_EQ(at.status, 0) << table.reader << ": " << at.out;
        ChildResult past = inFreshChild(root.path(), [&] {
            kesinfoSetMaxFileSize(size - 1);
            run();
        });
        EXPECT_EQ(past.status, 1) << table.reader;
        EXPECT_EQ(normalised(past.out), head + "is larger than " + std::to_string(size - 1) +
                                            " bytes" + (catalogue ? "" : "\n"))
            << table.reader;
    }
}

// Nesting 100,000 elements deep inside an element that a reader passes over
// changes nothing: each reader answers as for a plain document.
TEST(HostileXml, DeepNestingChangesNoAnswer) {
    const std::string deep = repeated("<x>", 100000) + repeated("</x>", 100000);
    const std::string answers[] = {"first=p_a\n", "doi=10.1/P/S/L/U/1\n", "keywords=k\n"};
    for (std::size_t i = 0; i < std::size(xmlTables); ++i) {
        const XmlTable& table = xmlTables[i];
        TempDataRoot root;
        root.write(table.file, table.document(deep));
        ChildResult r = inFreshChild(root.path(), reader(table.reader).run);
        EXPECT_EQ(r.status, 0) << table.reader << ": " << r.out;
        EXPECT_EQ(r.out, answers[i]) << table.reader;
    }
}

// Entity declarations are not expanded: a reference to a declared entity
// stays as written, so nested entities cannot multiply the text; character
// references are replaced, so text is never longer than the file.
TEST(HostileXml, EntitiesInTextStayAsLongAsTheFile) {
    TempDataRoot root;
    const std::string laughs = "<!DOCTYPE t [<!ENTITY a \"aaaaaaaaaa\">"
                               "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>";
    root.write("common/product.xml",
               laughs +
                   "<products><product name=\"p\"><units>&b;</units><category>c</category>"
                   "<algorithm><description>" +
                   repeated("&amp;&#x41;", 5000) +
                   "</description></algorithm></product></products>");
    root.write("common/doi.xml", laughs +
                                     "<EID name=\"10.1\"><platform name=\"P\"><sensor name=\"S\">"
                                     "<level name=\"L\"><alias> &b;&#x20; </alias><suite "
                                     "name=\"U\"><version name=\"1\"/></suite></level>"
                                     "</sensor></platform></EID>");
    root.write("common/GCMDKeywords.xml", laughs + "<GCMDKeywords><suite name=\"U\"><keyword>&b;" +
                                              repeated("&lt;", 10000) +
                                              "</keyword></suite></GCMDKeywords>");
    ChildResult r = inFreshChild(root.path(), [] {
        Record record;
        getFirstProductInfo(record.info);
        std::string description = record.info->description;
        std::printf("units=%s description=%zu %d\n", record.info->units, description.size(),
                    description == repeated("&A", 5000));
        std::printf("doi=%s\n", getDOI("P", "S", "L", "U", "1"));
        std::string keywords = getGCMDKeywords("U");
        std::printf("keywords=%zu %d\n", keywords.size(),
                    keywords == "&b;" + std::string(10000, '<'));
    });
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "units=&b; description=10000 1\ndoi=&b;\nkeywords=10003 1\n");
}

// ---- Special files -------------------------------------------------------------

// What stands where a data file should be. Only regular files are read: the
// rest is found out without blocking on a FIFO or reading a device, and
// treated as a file that cannot be opened, with the reason in the message
// where the message carries one.
struct SpecialFile {
    const char* kind;
    const char* reason; // in the XML readers' messages
    void (*make)(const std::string& path);
};

void makeFifo(const std::string& path) {
    if (mkfifo(path.c_str(), 0600) != 0)
        throw std::runtime_error("mkfifo " + path);
}

// A socket refuses the open itself, where the others open without blocking.
void makeSocket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        throw std::runtime_error("socket path too long: " + path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    bool bound = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        close(fd);
    if (!bound)
        throw std::runtime_error("cannot bind a socket to " + path);
}

void linkTo(const std::string& target, const std::string& path) {
    std::filesystem::create_symlink(target, path);
}

const SpecialFile specialFiles[] = {
    {"directory", "is a directory",
     [](const std::string& path) { std::filesystem::create_directory(path); }},
    {"FIFO", "is not a regular file", makeFifo},
    {"/dev/zero", "is not a regular file",
     [](const std::string& path) { linkTo("/dev/zero", path); }},
    {"link to a directory", "is a directory",
     [](const std::string& path) {
         std::filesystem::create_directory(path + ".target");
         linkTo(path + ".target", path);
     }},
    {"link to a FIFO", "is not a regular file",
     [](const std::string& path) {
         makeFifo(path + ".target");
         linkTo(path + ".target", path);
     }},
    {"link to a link to /dev/zero", "is not a regular file",
     [](const std::string& path) {
         linkTo("/dev/zero", path + ".target");
         linkTo(path + ".target", path);
     }},
    {"socket", "is not a regular file", makeSocket},
    // Regular by its mode, but of procfs: it would read for hours.
    {"link to /proc/self/pagemap", "is not a regular file",
     [](const std::string& path) { linkTo("/proc/self/pagemap", path); }},
    {"dangling link", "File was not found",
     [](const std::string& path) { linkTo(path + ".absent", path); }},
};

// A special file in place of each of the four data files: the XML readers end
// the process with their load-failure message and the reason, the
// characteristics query reports the file it could not open and returns -1.
// None blocks or spins: a child that has not finished in 10 s fails.
TEST(HostileSpecialFiles, AreTreatedAsFilesThatCannotBeOpened) {
    struct Case {
        const char* reader;
        const char* file;
    } const cases[] = {
        {"catalogue", "common/product.xml"},
        {"doi", "common/doi.xml"},
        {"keywords", "common/GCMDKeywords.xml"},
        {"sensor", kSeaWiFSFile},
    };
    for (const SpecialFile& special : specialFiles) {
        for (const Case& c : cases) {
            TempDataRoot root;
            const std::string path = root.path() + "/" + c.file;
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            special.make(path);
            const std::string name = c.reader, reason = special.reason;
            std::string out, err;
            int status = 1;
            if (name == "catalogue") {
                out = "{src} Line N: could not open product XML file = " + path + "\n    " + reason;
            } else if (name == "sensor") {
                out = "Nbands=-1\n";
                err = "-E- {src} Line N: unable to open " + path + " for reading\n";
                status = 0;
            } else {
                out = "-E- {src} Line N: Can not load " + path + ".  " + reason + "\n";
            }
            ChildResult r = inFreshChild(root.path(), reader(c.reader).run, 10);
            EXPECT_EQ(r.status, status) << special.kind << " as " << c.file;
            EXPECT_EQ(normalised(r.out), out) << special.kind << " as " << c.file;
            EXPECT_EQ(normalised(r.err), err) << special.kind << " as " << c.file;
        }
    }
}

// A special file in the subsensor directory is passed over as a missing one
// is: the file in the sensor directory answers.
TEST(HostileSpecialFiles, CharacteristicsSearchGoesOnToTheSensorDirectory) {
    for (const SpecialFile& special : specialFiles) {
        TempDataRoot root;
        root.write("modis/kelvo_sensor_info.dat", "Nbands = 2\nLambda(1) = 412\nLambda(2) = 443\n");
        std::filesystem::create_directories(root.path() + "/modis/aqua");
        special.make(root.path() + "/" + kModisAquaFile);
        ChildResult r = inFreshChild(
            root.path(),
            [] {
                int* iwave = nullptr;
                int n = rdsensorinfo(kModisAqua, 0, "iwave", &iwave);
                std::printf("%d %d %d\n", n, n == 2 ? iwave[0] : 0, n == 2 ? iwave[1] : 0);
            },
            10);
        EXPECT_EQ(r.status, 0) << special.kind;
        EXPECT_EQ(r.out, "2 412 443\n") << special.kind;
        EXPECT_EQ(r.err, "") << special.kind;
    }
}

} // namespace
