// Null pointers given to the entry points are answered, never followed. Where
// the interface says what a null gives (the registry's names, the count query
// without a name, freeProductInfo), that answer stands in both fault modes
// with no fault. Everywhere else the call returns its no-answer value:
// silently in exit mode, and in return mode with a kept fault that names the
// argument. Each case runs in a child, so that one that follows the pointer
// fails alone.
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "child_process.h"
#include "kesinfo.h"
#include "kesinfo_catalogue.hpp"
#include "kesinfo_check.h"
#include "test_support.h"

namespace {

std::string text(const char* value) {
    return value != nullptr ? std::string("\"") + value + "\"" : "null";
}

std::string number(long value) {
    return std::to_string(value);
}

const std::string sampleRoot = KESINFO_SOURCE_DIR "/data";

struct NullCase {
    const char* call;
    // The argument the fault names, or null where the null has its own answer.
    const char* argument;
    std::string answer; // what the call gives, as text
    std::string (*run)();
};

// A record for the calls that need one besides the null, allocated in the
// child before the call so that no later call clears the kept fault.
productInfo_str* spare = nullptr;

char line[] = "Nbands = 3";
char key[sizeof line];
char value[sizeof line];

const NullCase cases[] = {
    // The interface's own answers for a null.
    {"sensorName2SensorId", nullptr, "-1", [] { return number(sensorName2SensorId(nullptr)); }},
    {"instrumentPlatform2SensorId", nullptr, "-1",
     [] { return number(instrumentPlatform2SensorId(nullptr, "Aqua")); }},
    {"instrumentPlatform2SensorId", nullptr, "-1",
     [] { return number(instrumentPlatform2SensorId("MODIS", nullptr)); }},
    {"instrumentPlatform2SensorName", nullptr, "null",
     [] { return text(instrumentPlatform2SensorName(nullptr, nullptr)); }},
    {"rdsensorinfo", nullptr, "8", [] { return number(rdsensorinfo(0, 0, nullptr, nullptr)); }},
    {"freeProductInfo", nullptr, "",
     [] {
         freeProductInfo(nullptr);
         return std::string();
     }},
    // No answer, and in return mode a fault naming the argument.
    {"initProductInfo", "info", "",
     [] {
         initProductInfo(nullptr);
         return std::string();
     }},
    {"clearProductInfo", "info", "",
     [] {
         clearProductInfo(nullptr);
         return std::string();
     }},
    {"copyProductInfo", "dest", "",
     [] {
         copyProductInfo(nullptr, spare);
         return std::string();
     }},
    {"copyProductInfo", "src", "unspecified",
     [] {
         copyProductInfo(spare, nullptr);
         return std::string(spare->units);
     }},
    {"copyProductInfoHeader", "src", "none",
     [] {
         copyProductInfoHeader(spare, nullptr);
         return std::string(spare->paramDesignator);
     }},
    {"copyProductInfoHeader", "dest", "",
     [] {
         copyProductInfoHeader(nullptr, spare);
         return std::string();
     }},
    {"printProductInfo", "info", "",
     [] {
         printProductInfo("name", nullptr);
         return std::string();
     }},
    {"getProductNameFull", "info", "null", [] { return text(getProductNameFull(nullptr)); }},
    {"getFirstProductInfo", "info", "",
     [] {
         getFirstProductInfo(nullptr);
         return std::string();
     }},
    {"getNextProductInfo", "info", "0", [] { return number(getNextProductInfo(nullptr)); }},
    {"findProductInfo", "productName", "0",
     [] { return number(findProductInfo(nullptr, 7, spare)); }},
    {"findProductInfo", "info", "0", [] { return number(findProductInfo("chl_oc3", 7, nullptr)); }},
    {"compareAlgorithmHeader", "name", "0 unset",
     [] {
         int v = 5;
         return number(compareAlgorithmHeader(nullptr, 7, &v)) + (v == 5 ? " unset" : " set");
     }},
    {"compareAlgorithmHeader", "paramValue", "0",
     [] { return number(compareAlgorithmHeader("chl_oc3", 7, nullptr)); }},
    {"readParamDesignator", "info", "",
     [] {
         readParamDesignator(nullptr, pugi::xml_node());
         return std::string();
     }},
    {"readSingleRange", "info", "",
     [] {
         readSingleRange(nullptr, pugi::xml_node());
         return std::string();
     }},
    {"readRange", "info", "",
     [] {
         readRange(nullptr, pugi::xml_node(), 443);
         return std::string();
     }},
    {"rdsensorinfo", "name", "-1 unset",
     [] {
         int* out = nullptr;
         return number(rdsensorinfo(0, 0, nullptr, &out)) + (out == nullptr ? " unset" : " set");
     }},
    {"parseline", "line", "",
     [] {
         parseline(nullptr, key, value);
         return std::string(key) + value;
     }},
    {"parseline", "key", "",
     [] {
         parseline(line, nullptr, value);
         return std::string(value);
     }},
    {"parseline", "value", "",
     [] {
         parseline(line, key, nullptr);
         return std::string(key);
     }},
    {"trimBlanks", "str", "null", [] { return text(trimBlanks(nullptr)); }},
    {"trimBlanksDup", "str", "null", [] { return text(trimBlanksDup(nullptr)); }},
    {"isValidInt", "str", "0", [] { return number(isValidInt(nullptr)); }},
    {"getDOI", "platform", "null",
     [] { return text(getDOI(nullptr, "modis", "l2", "oc", "2022")); }},
    {"getDOI", "sensor", "null", [] { return text(getDOI("aqua", nullptr, "l2", "oc", "2022")); }},
    {"getDOI", "level", "null",
     [] { return text(getDOI("aqua", "modis", nullptr, "oc", "2022")); }},
    {"getDOI", "suite", "null",
     [] { return text(getDOI("aqua", "modis", "l2", nullptr, "2022")); }},
    {"getDOI", "version", "null",
     [] { return text(getDOI("aqua", "modis", "l2", "oc", nullptr)); }},
    {"getGCMDKeywords", "suite", "null", [] { return text(getGCMDKeywords(nullptr)); }},
    {"kesinfoCheckDataRoot", "root", "-1",
     [] { return number(kesinfoCheckDataRoot(nullptr, nullptr, nullptr)); }},
    {"kesinfoCheckDataRootWithUnits", "root", "-1",
     [] {
         return number(kesinfoCheckDataRootWithUnits(nullptr, nullptr, nullptr, nullptr, nullptr));
     }},
};

std::string describe(const NullCase& c) {
    return std::string(c.call) + "(" + (c.argument != nullptr ? c.argument : "") + ")";
}

// A child with the sample data root, in the given mode, that prints the
// call's answer and then the kept fault.
ChildResult runCase(const NullCase& c, int mode) {
    return runInChild(
        [&] {
            setenv("KESDATAROOT", sampleRoot.c_str(), 1);
            spare = allocateProductInfo();
            kesinfoSetFaultMode(mode);
            std::string answer = c.run();
            std::printf("answer=%s\n", answer.c_str());
            std::printf("fault=%s\n", text(kesinfoLastFault()).c_str());
        },
        30);
}

TEST(NullArguments, ExitModeAnswersSilently) {
    for (const NullCase& c : cases) {
        ChildResult r = runCase(c, KESINFO_FAULT_EXIT);
        EXPECT_EQ(r.status, 0) << describe(c);
        EXPECT_EQ(r.out, "answer=" + c.answer + "\nfault=null\n") << describe(c);
        EXPECT_EQ(r.err, "") << describe(c);
    }
}

TEST(NullArguments, ReturnModeKeepsAFaultNamingTheArgument) {
    for (const NullCase& c : cases) {
        ChildResult r = runCase(c, KESINFO_FAULT_RETURN);
        std::string fault =
            c.argument == nullptr
                ? "null"
                : text(("-E- " + std::string(c.call) + ": " + c.argument + " is a null pointer")
                           .c_str());
        EXPECT_EQ(r.status, 0) << describe(c);
        EXPECT_EQ(r.out, "answer=" + c.answer + "\nfault=" + fault + "\n") << describe(c);
        EXPECT_EQ(r.err, "") << describe(c);
    }
}

} // namespace
