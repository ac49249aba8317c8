// Where kesinfoDataFile says each data file lies: the tables below the root's
// common directory whether they exist or not, and a sensor's characteristics
// file as the query would read it, else where the query looks last.
#include <gtest/gtest.h>

#include <string>

#include "kesinfo.h"
#include "test_support.h"

namespace {

struct ModeReturn {
    int previous = kesinfoSetFaultMode(KESINFO_FAULT_RETURN);
    ~ModeReturn() {
        kesinfoSetFaultMode(previous);
        kesinfoSetDataRoot(nullptr);
    }
};

std::string fileOf(int file, int sensorId = -1, int flags = 0) {
    const char* path = kesinfoDataFile(file, sensorId, flags);
    return path != nullptr ? path : "(null)";
}

TEST(DataFiles, TablesLieBelowTheChosenRootWhetherOrNotTheyExist) {
    ModeReturn mode;
    TempDataRoot root;
    kesinfoSetDataRoot(root.path().c_str());
    const struct {
        int file;
        const char* tail;
    } tables[] = {{KESINFO_FILE_CATALOGUE, "/common/product.xml"},
                  {KESINFO_FILE_DOI, "/common/doi.xml"},
                  {KESINFO_FILE_KEYWORDS, "/common/GCMDKeywords.xml"}};
    for (const auto& t : tables) {
        EXPECT_EQ(fileOf(t.file), root.path() + t.tail);
        EXPECT_EQ(kesinfoLastFault(), nullptr);
    }
}

TEST(DataFiles, CharacteristicsAreTheFileTheQueryReadsElseTheSensorDirectorysOwn) {
    ModeReturn mode;
    TempDataRoot root;
    kesinfoSetDataRoot(root.path().c_str());
    int modisa = sensorName2SensorId("MODISA");
    ASSERT_GE(modisa, 0);
    // Neither file: the sensor directory's, where the query looks last.
    EXPECT_EQ(fileOf(KESINFO_FILE_CHARACTERISTICS, modisa),
              root.path() + "/modis/kelvo_sensor_info.dat");
    EXPECT_EQ(kesinfoLastFault(), nullptr);
    EXPECT_EQ(fileOf(KESINFO_FILE_CHARACTERISTICS, modisa, KESINFO_EVAL_TREE),
              root.path() + "/eval/modis/kelvo_sensor_info.dat");
    root.write("modis/aqua/kelvo_sensor_info.dat", "Nbands = 1\n");
    EXPECT_EQ(fileOf(KESINFO_FILE_CHARACTERISTICS, modisa),
              root.path() + "/modis/aqua/kelvo_sensor_info.dat");
    EXPECT_EQ(fileOf(KESINFO_FILE_CHARACTERISTICS, modisa),
              std::string(kesinfoCharacteristicsFile(modisa, 0)));
}

TEST(DataFiles, NoAnswerKeepsItsReason) {
    ModeReturn mode;
    TempDataRoot root;
    kesinfoSetDataRoot(root.path().c_str());
    EXPECT_EQ(kesinfoDataFile(99, -1, 0), nullptr);
    ASSERT_NE(kesinfoLastFault(), nullptr);
    EXPECT_NE(std::string(kesinfoLastFault()).find("99 names no data file"), std::string::npos);
    EXPECT_EQ(kesinfoDataFile(KESINFO_FILE_CHARACTERISTICS, 9999, 0), nullptr);
    ASSERT_NE(kesinfoLastFault(), nullptr);
    EXPECT_NE(std::string(kesinfoLastFault()).find("9999 is not a valid sensor id"),
              std::string::npos);
    // A root too long for the query's paths.
    kesinfoSetDataRoot(std::string(1100, 'r').c_str());
    EXPECT_EQ(kesinfoDataFile(KESINFO_FILE_CHARACTERISTICS, 0, 0), nullptr);
    EXPECT_NE(kesinfoLastFault(), nullptr);
}

} // namespace
