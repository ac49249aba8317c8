// The library's process-wide state where a program meets it at the edges:
// the catalogue's readers called before a load, reloads over unchanged files
// in bounded memory, and the data root chosen for the process.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

#include "child_process.h"
#include "kesinfo.h"
#include "kesinfo_catalogue.hpp"
#include "kesinfo_internal.h"
#include "test_support.h"

namespace {

constexpr int kModisAqua = 7;
const std::string kSampleRoot = std::string(KESINFO_SOURCE_DIR) + "/data";

struct ReturnMode {
    int previous = kesinfoSetFaultMode(KESINFO_FAULT_RETURN);
    ~ReturnMode() { kesinfoSetFaultMode(previous); }
};

struct Reader {
    const char* name;
    void (*call)();
};
const Reader kReaders[] = {
    {"readProductHeader", [] { readProductHeader(); }},
    {"readProduct", [] { readProduct(443); }},
    {"readAlgorithmHeader", [] { readAlgorithmHeader(); }},
    {"readAlgorithm", [] { readAlgorithm(-1); }},
};

// "<file> Line <n>: " cut from a message, so that the tests do not pin lines.
std::string withoutLine(const std::string& message) {
    std::size_t line = message.find(" Line ");
    std::size_t colon = message.find(": ", line);
    if (line == std::string::npos || colon == std::string::npos)
        return message;
    return message.substr(0, line) + message.substr(colon);
}

TEST(CatalogueReaders, BeforeALoadAfterAReloadAndAfterAFailedLoadTheyFault) {
    TempDataRoot broken;
    broken.write("common/product.xml", "<products><product");
    struct Moment {
        const char* what;
        void (*reach)(const TempDataRoot& broken);
    } moments[] = {
        {"before any load", [](const TempDataRoot&) { kesinfo::resetCatalogueState(); }},
        {"after a reload",
         [](const TempDataRoot&) {
             setenv("KESDATAROOT", kSampleRoot.c_str(), 1);
             initXmlFile();
             kesinfoReload();
         }},
        {"after a failed load",
         [](const TempDataRoot& root) {
             root.activate();
             initXmlFile();
             EXPECT_NE(kesinfoLastFault(), nullptr);
         }},
    };
    for (const Moment& moment : moments)
        for (const Reader& reader : kReaders) {
            SCOPED_TRACE(std::string(moment.what) + ", " + reader.name);
            std::string expected = std::string("-E- catalogue/productInfo.cpp: ") + reader.name +
                                   ": the catalogue is not loaded";
            {
                ReturnMode mode;
                moment.reach(broken);
                reader.call();
                ASSERT_NE(kesinfoLastFault(), nullptr);
                EXPECT_EQ(withoutLine(kesinfoLastFault()), expected);
            }
            // In exit mode too, the moment reached in return mode (a failed
            // load ends the process in exit mode).
            ChildResult child = runInChild([&] {
                kesinfoSetFaultMode(KESINFO_FAULT_RETURN);
                moment.reach(broken);
                kesinfoSetFaultMode(KESINFO_FAULT_EXIT);
                reader.call();
                std::printf("returned\n");
            });
            EXPECT_EQ(child.status, 1);
            EXPECT_EQ(withoutLine(child.out), expected + "\n");
        }
    setenv("KESDATAROOT", kSampleRoot.c_str(), 1);
    kesinfoReload();
}

TEST(CatalogueReaders, AnswerOnceTheCatalogueIsLoaded) {
    setenv("KESDATAROOT", kSampleRoot.c_str(), 1);
    kesinfoReload();
    ReturnMode mode;
    initXmlFile();
    findFirstAlgorithmHeader();
    for (const Reader& reader : kReaders) {
        reader.call();
        EXPECT_EQ(kesinfoLastFault(), nullptr) << reader.name << ": " << kesinfoLastFault();
    }
}

long residentKilobytes() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    long size = 0, resident = 0;
    if (std::fscanf(statm, "%ld %ld", &size, &resident) != 2)
        resident = 0;
    std::fclose(statm);
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Reloads over unchanged files read them again, but keep no second copy of
// what they give again: the resident set stays flat. Before, each reload kept
// new band arrays (some 3 KB for the sample MODIS Aqua file).
TEST(Reload, UnchangedFilesLeaveTheResidentSetFlat) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer keeps freed blocks in quarantine: the resident set grows";
#endif
#ifdef RUNNING_ON_VALGRIND
    if (RUNNING_ON_VALGRIND)
        GTEST_SKIP() << "valgrind holds freed blocks back and counts its own memory as ours";
#endif
    setenv("KESDATAROOT", kSampleRoot.c_str(), 1);
    kesinfoReload();
    productInfo_str* info = allocateProductInfo();
    auto round = [&](bool lookup) {
        kesinfoReload();
        int* waves = nullptr;
        ASSERT_GT(rdsensorinfo(kModisAqua, 0, "iwave", &waves), 0);
        getDOI("MODIS", "Aqua", "L2", "OC", "R2022.0"); // the kept table, read again
        if (lookup) {
            ASSERT_EQ(findProductInfo("Rrs_443", kModisAqua, info), 1);
        }
    };
    for (int i = 0; i < 1000; ++i)
        round(true);
    long before = residentKilobytes();
    for (int i = 0; i < 100000; ++i)
        round(i % 20 == 0);
    long grown = residentKilobytes() - before;
    EXPECT_LT(grown, 1024) << "kilobytes after 10^5 reloads";
    freeProductInfo(info);
}

// A reload still reads a changed file: the arrays handed out before stay as
// they were, and the new values answer.
TEST(Reload, AChangedCharacteristicsFileStillGivesNewArrays) {
    TempDataRoot root;
    root.write("modis/aqua/kelvo_sensor_info.dat",
               "Nbands = 2\nLambda(1) = 412\nLambda(2) = 443\n");
    root.activate();
    kesinfoReload();
    int* first = nullptr;
    ASSERT_EQ(rdsensorinfo(kModisAqua, 0, "iwave", &first), 2);
    kesinfoReload();
    int* again = nullptr;
    ASSERT_EQ(rdsensorinfo(kModisAqua, 0, "iwave", &again), 2);
    EXPECT_EQ(again, first) << "unchanged values share the arrays";
    root.write("modis/aqua/kelvo_sensor_info.dat",
               "Nbands = 2\nLambda(1) = 412\nLambda(2) = 490\n");
    kesinfoReload();
    int* changed = nullptr;
    ASSERT_EQ(rdsensorinfo(kModisAqua, 0, "iwave", &changed), 2);
    EXPECT_NE(changed, first);
    EXPECT_EQ(changed[1], 490);
    EXPECT_EQ(first[1], 443);
    setenv("KESDATAROOT", kSampleRoot.c_str(), 1);
    kesinfoReload();
}

// A reload that finds the same arrays but another band name or width gives
// the new name and width: the kept load answers only for a file read alike.
TEST(Reload, AChangedBandNameOrWidthStillGivesTheNewLabels) {
    TempDataRoot root;
    auto write = [&](const char* name, const char* width) {
        root.write("modis/aqua/kelvo_sensor_info.dat",
                   std::string("Nbands = 1\nLambda(1) = 443\nBandName(1) = ") + name +
                       "\nFWHM(1) = " + width + "\n");
    };
    write("9", "10");
    root.activate();
    kesinfoReload();
    kesinfoBand band{};
    ASSERT_EQ(kesinfoSensorBand(kModisAqua, 0, 1, &band), 1);
    EXPECT_STREQ(band.name, "9");
    for (auto [name, width, widthValue] :
         {std::tuple{"9", "12", 12.0}, std::tuple{"B2", "12", 12.0},
          std::tuple{"B2", "12", 12.0}}) {
        write(name, width);
        kesinfoReload();
        ASSERT_EQ(kesinfoSensorBand(kModisAqua, 0, 1, &band), 1);
        EXPECT_STREQ(band.name, name);
        EXPECT_EQ(band.width, widthValue);
    }
    setenv("KESDATAROOT", kSampleRoot.c_str(), 1);
    kesinfoReload();
}

// The chosen root stands in for KESDATAROOT in every subsystem, and null goes
// back to the environment, read at each use.
TEST(DataRoot, TheChosenRootServesEverySubsystemUntilNullGivesBackTheEnvironment) {
    TempDataRoot other;
    other.write("common/product.xml",
                "<products><product name=\"only\"><algorithm><prefix>only</prefix>"
                "<suffix></suffix><description>d</description><units>u</units>"
                "</algorithm></product></products>");
    other.write("modis/aqua/kelvo_sensor_info.dat", "Nbands = 1\nLambda(1) = 555\n");
    setenv("KESDATAROOT", kSampleRoot.c_str(), 1);
    kesinfoReload();
    ReturnMode mode;
    productInfo_str* info = allocateProductInfo();
    auto answers = [&] {
        int* waves = nullptr;
        int bands = rdsensorinfo(kModisAqua, 0, "iwave", &waves);
        std::string text = "bands " + std::to_string(bands);
        if (bands > 0)
            text += " first " + std::to_string(waves[0]);
        text += " Rrs_443 " + std::to_string(findProductInfo("Rrs_443", kModisAqua, info));
        getDOI("MODIS", "Aqua", "L2", "OC", "R2022.0");
        text += kesinfoLastFault() == nullptr ? " doi table" : " no doi table";
        return text;
    };
    std::string sample = answers();
    ASSERT_EQ(sample.rfind("bands ", 0), 0u);
    ASSERT_NE(sample.find("Rrs_443 1 doi table"), std::string::npos) << sample;

    ASSERT_EQ(kesinfoSetDataRoot(other.path().c_str()), 0);
    EXPECT_EQ(answers(), "bands 1 first 555 Rrs_443 0 no doi table");
    EXPECT_STREQ(std::getenv("KESDATAROOT"), kSampleRoot.c_str()) << "the environment is untouched";
    ASSERT_EQ(kesinfoSetDataRoot(nullptr), 0);
    EXPECT_EQ(answers(), sample);

    // Back on the environment, which is read at each use again.
    unsetenv("KESDATAROOT");
    kesinfoReload();
    EXPECT_EQ(findProductInfo("Rrs_443", kModisAqua, info), 0);
    ASSERT_NE(kesinfoLastFault(), nullptr);
    EXPECT_STREQ(kesinfoLastFault(), "KESDATAROOT environment variable is not defined.");
    setenv("KESDATAROOT", kSampleRoot.c_str(), 1);
    kesinfoReload();
    freeProductInfo(info);
}

} // namespace
