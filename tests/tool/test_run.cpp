// The tool's logic called in-process: answers parsed back and set against the
// library's own, statuses and diagnostics, and the streamed JSON array layout
// against a whole array's dump.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "kesinfo.h"
#include "kesinfo_check.h"
#include "kesinfo_tool.h"
#include "output.h"
#include "suggest.h"

namespace {

using Json = nlohmann::ordered_json;

// The tool gets this root through --data-root, and tests that call the library directly set it as
// KESDATAROOT, so both sides read the same data.
const std::string kSmallRoot = KESINFO_SOURCE_DIR "/tests/tool/fixtures/small root";

// The status is the value returned by run(), not that of a process, and the two texts are what
// run() wrote to its streams.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Whether the subcommand's schema validates the JSON, as the data cases check it.
bool validates(const std::string& subcommand, const std::string& json) {
    // The single quotes keep paths with spaces whole in the shell. The subcommand picks the
    // schema, so "sensor" is checked against docs/schema/sensor.schema.json.
    std::string command = "'" KESINFO_TEST_PYTHON "' '" KESINFO_SOURCE_DIR
                          "/tests/tool/validate_json.py' '" KESINFO_SOURCE_DIR "/docs/schema/" +
                          subcommand + ".schema.json'";
    // The JSON goes to the validator's standard input. If no process can be started the answer
    // counts as not valid, so the calling test fails instead of passing unchecked.
    FILE* validator = popen(command.c_str(), "w");
    if (validator == nullptr)
        return false;
    std::fwrite(json.data(), 1, json.size(), validator);
    // pclose ends the validator's input and waits for it. The wait status is 0 only when the
    // validator exited normally with 0.
    return pclose(validator) == 0;
}

// Runs the tool on the small root; every JSON answer must validate.
Outcome runTool(std::vector<std::string> args) {
    // These three go in front, so the subcommand is always args[3], which the validation below
    // relies on. The vector is a copy, so the caller's list is untouched.
    args.insert(args.begin(), {"kesinfo", "--data-root", kSmallRoot});
    // The pointers refer to the strings in args, which must not be resized or changed until run()
    // returns. The closing null follows the convention of main and is not counted in the size
    // passed.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::ostringstream out, err;
    int status = kesinfo_tool::run(static_cast<int>(args.size()), argv.data(), out, err);
    // An answer is validated only if there is one: a run that fails writes its diagnostics to err
    // and leaves out empty, which no schema describes.
    if (!out.str().empty() && std::find(args.begin(), args.end(), "--json") != args.end()) {
        EXPECT_TRUE(validates(args[3], out.str())) << args[3] << ": " << out.str();
    }
    return {status, out.str(), err.str()};
}

// The tool's answer is set against direct rdsensorinfo calls for sensor 7, the id that the answer
// itself must give for MODISA.
TEST(ToolRun, SensorJsonMatchesTheLibrary) {
    Outcome o = runTool({"sensor", "MODISA", "--json"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    Json answer = Json::parse(o.out);
    EXPECT_EQ(answer["id"], 7);
    EXPECT_EQ(answer["name"], "MODISA");
    EXPECT_EQ(answer["instrument"], "MODIS");
    EXPECT_EQ(answer["platform"], "Aqua");

    float* wavelength = nullptr;
    // The return value is the band count and the array comes back through the pointer. For
    // NbandsIR the count is all that is wanted, so no pointer is passed.
    int before = rdsensorinfo(7, 0, "fwave", &wavelength);
    int infrared = rdsensorinfo(7, 0, "NbandsIR", nullptr);
    ASSERT_GT(before, 0);
    ASSERT_NE(wavelength, nullptr);
    int* rounded = nullptr;
    ASSERT_EQ(rdsensorinfo(7, 0, "iwave", &rounded), before);
    EXPECT_EQ(answer["bandCounts"]["beforeInfrared"], before);
    EXPECT_EQ(answer["bandCounts"]["infrared"], infrared);
    const Json& bands = answer["bands"];
    ASSERT_EQ(bands.size(), static_cast<std::size_t>(before + infrared));
    // Band numbers start at 1 and the arrays at 0. The infrared bands follow the others in the
    // same arrays, so the index runs on past the count that fwave returned.
    for (std::size_t i = 0; i < bands.size(); ++i) {
        EXPECT_EQ(bands[i]["band"], i + 1);
        // JSON numbers are read as double. Narrowing back to float compares at the precision the
        // library holds.
        EXPECT_EQ(bands[i]["wavelength"].get<float>(), wavelength[i]) << "band " << i + 1;
        EXPECT_EQ(bands[i]["roundedWavelength"], rounded[i]) << "band " << i + 1;
    }
}

// The listing in both forms holds every entry of the walk, in its order.
TEST(ToolRun, ProductsListTheWalk) {
    std::vector<std::string> names, categories;
    productInfo_str* record = allocateProductInfo();
    // The variable is set before the walk starts, so that the walk and the tool read the same
    // catalogue.
    setenv("KESDATAROOT", kSmallRoot.c_str(), 1);
    getFirstProductInfo(record);
    // getFirstProductInfo has already filled the record, so it is stored before the next one is
    // asked for. The names are copied into strings because the same record is filled again for
    // each entry.
    do {
        names.push_back(record->productName);
        categories.push_back(record->category);
    } while (getNextProductInfo(record));
    freeProductInfo(record);
    // With one entry or none, the comparisons of order below would prove nothing.
    ASSERT_GT(names.size(), 1u);

    Outcome json = runTool({"products", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    Json rows = Json::parse(json.out);
    ASSERT_EQ(rows.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(rows[i]["productName"], names[i]) << "entry " << i;

    Outcome text = runTool({"products"});
    ASSERT_EQ(text.status, 0) << text.err;
    std::istringstream lines(text.out);
    std::string line;
    // The first line is the column header and is taken off here, so that each line left stands for
    // one entry. rfind with position 0 tests for a prefix.
    std::getline(lines, line);
    EXPECT_EQ(line.rfind("name", 0), 0u) << line;
    std::size_t count = 0;
    while (std::getline(lines, line))
        ++count;
    EXPECT_EQ(count, names.size());

    // The category filter ignores case.
    std::string category = categories.front();
    // The expected count uses the exact spelling while the tool gets upper case. They agree only
    // as long as no two categories in the fixture differ in case alone.
    std::size_t inCategory = 0;
    for (const std::string& c : categories)
        inCategory += c == category;
    std::string shouted;
    for (char ch : category)
        shouted += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    Outcome filtered = runTool({"products", "--category", shouted, "--json"});
    ASSERT_EQ(filtered.status, 0) << filtered.err;
    EXPECT_EQ(Json::parse(filtered.out).size(), inCategory);
}

// A kept characteristics fault is a fault (status 1), never "no product";
// run() hands back the caller's fault mode.
TEST(ToolRun, KeptFaultsAreFaults) {
    // The call returns the mode that was in force, so it checks the starting state as well as
    // setting it. The same call at the end would show a mode that run() had left behind.
    ASSERT_EQ(kesinfoSetFaultMode(KESINFO_FAULT_EXIT), KESINFO_FAULT_EXIT);
    Outcome o = runTool({"product", "Rrs_443", "--sensor", "SeaWiFS", "--json"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    // Under --json the fault is one document on one line of standard error.
    ASSERT_FALSE(o.err.empty());
    // The first line feed must be the last character, so the document cannot be spread over
    // several lines.
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
    // With exceptions turned off, text that is not JSON gives a discarded value. The next
    // assertion then fails and prints the text, where a throw would hide it.
    Json fault = Json::parse(o.err, nullptr, false);
    ASSERT_TRUE(fault.is_object()) << o.err;
    // The default stands in for a missing key, so that case too ends in a failed expectation and
    // not an exception.
    std::string message = fault.value("message", "");
    EXPECT_EQ(message.rfind("-E- sensor/rdsensorinfo.cpp line ", 0), 0u) << o.err;
    // This tests how the message ends. The distance from the last occurrence to the end equals the
    // length of the phrase, 41 characters, only when nothing follows it.
    EXPECT_EQ(message.size() - message.rfind("seawifs/kelvo_sensor_info.dat for reading"),
              std::string("seawifs/kelvo_sensor_info.dat for reading").size())
        << o.err;
    EXPECT_EQ(kesinfoSetFaultMode(KESINFO_FAULT_EXIT), KESINFO_FAULT_EXIT);
}

TEST(ToolRun, StatusesAndDiagnostics) {
    struct Case {
        std::vector<std::string> args;
        // In this table 0 is an answer, 2 a command line that cannot be acted on, and 3 a
        // well-formed question to which the data has no answer.
        int status;
        std::string err; // exact; the standard output stays empty
    };
    // The texts are compared whole, so any change of wording in the tool needs a change here. Rows
    // with status 3 expect plain text even under --json, unlike a fault, which is then written as
    // JSON.
    const Case cases[] = {
        {{"sensor", "NOPE"}, 3, "kesinfo: no sensor named \"NOPE\"\n"},
        {{"sensor", "modis"},
         3,
         "kesinfo: no sensor named \"modis\"; did you mean MODIST or MODISA?\n"},
        {{"sensor", "SeaWiF"}, 3, "kesinfo: no sensor named \"SeaWiF\"; did you mean SeaWiFS?\n"},
        {{"sensor", "MERIZ"}, 3, "kesinfo: no sensor named \"MERIZ\"; did you mean MERIS?\n"},
        {{"sensor", "--instrument", "MODIS", "--platform", "Mars", "--json"},
         3,
         "kesinfo: no sensor for instrument \"MODIS\" on platform \"Mars\"\n"},
        {{"products", "--category", "no such category"},
         3,
         "kesinfo: no products in category \"no such category\"\n"},
        {{"product", "chl_ocx", "--sensor", "NOPE", "--json"},
         3,
         "kesinfo: no sensor named \"NOPE\"\n"},
        {{"product", "Rrs_443", "--sensor", "MODISA"}, 0, ""},
        {{"product", "Rrs_444", "--sensor", "MODISA"},
         3,
         "kesinfo: no product \"Rrs_444\" for MODISA; nearest bands: 412, 443\n"},
        // Misspelt names are measured against the names the entries answer:
        // a wavelength entry at the sensor's bands, or at the name's own
        // number where the sensor's bands are not at hand (SeaWiFS has no
        // characteristics file in this root, and that is no fault here).
        {{"product", "rrs_443", "--sensor", "MODISA"},
         3,
         "kesinfo: no product \"rrs_443\" for MODISA; did you mean Rrs_443?\n"},
        {{"product", "rrs_443", "--sensor", "SeaWiFS"},
         3,
         "kesinfo: no product \"rrs_443\" for SeaWiFS; did you mean Rrs_443?\n"},
        {{"product", "lt_3"}, 3, "kesinfo: no product \"lt_3\"; did you mean Lt_3?\n"},
        {{"product", "chl_oc5"},
         3,
         "kesinfo: no product \"chl_oc5\"; did you mean chl_oc3 or chl_oc4?\n"},
        {{"product", "aot_443", "--sensor", "MODISA"},
         3,
         "kesinfo: no product \"aot_443\" for MODISA; 443 nm lies outside the window of "
         "aot_<wave 725-3000>\n"},
        // A DOI the table lacks: the first coordinate it has no element for,
        // by the lookup's keys, with the names there.
        {{"doi", "Aqua", "MODIS", "L2", "occ", "2022"},
         3,
         "kesinfo: no DOI for platform \"Aqua\", sensor \"MODIS\", level \"L2\", suite \"occ\", "
         "version \"2022\"; the table has no suite \"OCC\" under AQUA MODIS L2; did you mean "
         "\"OC\"?\n"},
        {{"doi", "aqua", "modis", "l2", "oc", "2030.1"},
         3,
         "kesinfo: no DOI for platform \"aqua\", sensor \"modis\", level \"l2\", suite \"oc\", "
         "version \"2030.1\"; the table has no version \"2030\" under AQUA MODIS L2 OC, only "
         "2022\n"},
        {{"product", "Rrs_443"},
         2,
         "kesinfo: \"Rrs_443\" carries a wavelength, which only a sensor's bands resolve: give "
         "--sensor SENSOR\nRun 'kesinfo help product' for more information.\n"},
        {{"sensor"},
         2,
         "kesinfo: SENSOR or --instrument with --platform is required\nRun 'kesinfo help sensor' "
         "for more information.\n"},
        {{"no-such-command"},
         2,
         "kesinfo: no subcommand \"no-such-command\"\nRun 'kesinfo --help' for more "
         "information.\n"},
        {{"prodcut", "chl_oc3"},
         2,
         "kesinfo: no subcommand \"prodcut\"; did you mean \"product\"?\nRun 'kesinfo --help' for "
         "more information.\n"},
        {{"products", "--categorie"},
         2,
         "kesinfo: unknown option \"--categorie\"; did you mean \"--categories\"?\nRun 'kesinfo "
         "help products' for more information.\n"},
        {{"help", "snesor"},
         2,
         "kesinfo: no subcommand \"snesor\"; did you mean \"sensor\"?\nRun 'kesinfo --help' for "
         "more information.\n"},
    };
    for (const Case& c : cases) {
        Outcome o = runTool(c.args);
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        EXPECT_EQ(o.status, c.status);
        // A successful run prints its answer, which other tests examine. Here only the failures
        // must leave standard output empty.
        if (c.status != 0) {
            EXPECT_EQ(o.out, "");
        }
        EXPECT_EQ(o.err, c.err);
    }
}

// The names products --sensor lists for each entry are exactly those that
// the lookup resolves to it, found the plain way: every integer inside a
// "wave" entry's window tried through findProductInfo.
TEST(ToolRun, SensorNamesAreWhatTheLookupResolves) {
    setenv("KESDATAROOT", kSmallRoot.c_str(), 1);
    // The whole walk is copied first, because the lookups below write into the same record that
    // the walk fills.
    struct Entry {
        std::string prefix, suffix, designator, product, algorithm;
        int waveMin, waveMax;
    };
    std::vector<Entry> entries;
    productInfo_str* record = allocateProductInfo();
    getFirstProductInfo(record);
    do {
        entries.push_back({record->prefix, record->suffix, record->paramDesignator,
                           record->productName, record->algorithmName, record->paramWaveMin,
                           record->paramWaveMax});
    } while (getNextProductInfo(record));

    // name -> product and algorithm of the entry that answers it
    std::vector<std::pair<std::string, std::string>> expected;
    // A wave entry with prefix "Rrs_" and a window of 400 to 402 would give Rrs_400, Rrs_401 and
    // Rrs_402. Entries with other designators give no names here and are looked at only in the
    // tool's listing.
    for (const Entry& e : entries) {
        std::vector<std::string> names;
        if (e.designator == "none")
            names.push_back(e.prefix + e.suffix);
        else if (e.designator == "wave")
            for (int v = e.waveMin; v <= e.waveMax; ++v)
                names.push_back(e.prefix + std::to_string(v) + e.suffix);
        for (const std::string& name : names) {
            // Sensor 7 is MODISA. Most integers in a window are not bands of the sensor and drop
            // out here: Rrs_443 is found, Rrs_444 is not.
            if (!findProductInfo(name.c_str(), 7, record))
                continue;
            // Another entry may answer the name first. It is credited to this entry only if the
            // record found has the same product, algorithm, prefix and suffix.
            bool same = e.product == record->productName && e.algorithm == record->algorithmName &&
                        e.prefix == record->prefix && e.suffix == record->suffix;
            // Entries alike in all four strings would each claim the name. It is kept once, since
            // the final comparison also counts repeats.
            if (same && std::find_if(expected.begin(), expected.end(), [&](const auto& x) {
                            return x.first == name;
                        }) == expected.end())
                expected.emplace_back(name, e.product + "/" + e.algorithm);
        }
    }
    freeProductInfo(record);

    Outcome o = runTool({"products", "--sensor", "MODISA", "--json"});
    ASSERT_EQ(o.status, 0) << o.err;
    std::vector<std::pair<std::string, std::string>> listed;
    for (const Json& row : Json::parse(o.out)) {
        std::string name = row["name"];
        // A name with an angle bracket is a pattern, in the manner of "aot_<wave 725-3000>", and
        // not a name to look up. Wave entries must not appear so, because a known sensor turns
        // them into actual names.
        if (name.find('<') != std::string::npos) {
            EXPECT_NE(row["paramDesignator"], "wave") << name;
            continue;
        }
        if (name == "chl_ocx")
            continue; // the default chlorophyll name, no catalogue name
        listed.emplace_back(name, row["productName"].get<std::string>() + "/" +
                                      row["algorithmName"].get<std::string>());
    }
    // Only the pairing of names with entries matters, not their order, so both lists are sorted
    // before they are compared.
    auto byName = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::sort(expected.begin(), expected.end(), byName);
    std::sort(listed.begin(), listed.end(), byName);
    EXPECT_EQ(listed, expected);
}

TEST(Suggestions, NearestWords) {
    // The order of this list is part of the test, since several suggestions are expected in the
    // order of the candidates.
    const std::vector<std::string> sensors = {"SeaWiFS", "MODIST", "MODISA", "MERIS", "OCI",
                                              "OCIS",    "OCIA",   "HARP",   "HARP2"};
    struct Case {
        std::string word;
        std::vector<std::string> expected;
    };
    // The limit of (length + 1) / 3 edits explains the misses: it is 2 for "SeaWhat", which is 3
    // away from SeaWiFS, and 0 for "X". MERIS is two edits from "MODIS" yet is left out in favour
    // of the longer names that "MODIS" begins.
    const Case cases[] = {
        {"seawifs", {"SeaWiFS"}},        // case only
        {"MODIS", {"MODIST", "MODISA"}}, // a prefix, in the candidates' order
        {"oci", {"OCI"}},                // an exact match beats the longer names it begins
        {"HARP3", {"HARP", "HARP2"}},    // edit distance 1, both
        {"MERSI", {"MERIS"}},            // a transposition: two edits, (5 + 1) / 3
        {"X", {}},                       // nothing near
        {"SeaWhat", {}},                 // three edits of seven: too far
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kesinfo_tool::nearestWords(c.word, sensors), c.expected) << c.word;
    // A missing letter is one edit. The second pair shows that case is ignored: k to s, e to i and
    // an added g make 3, whereas counting case would make every letter differ.
    EXPECT_EQ(kesinfo_tool::editDistance("sensr", "sensor"), 1u);
    EXPECT_EQ(kesinfo_tool::editDistance("KITTEN", "sitting"), 3u);
    // The flag puts quotes round each word, and "or" comes before the last one. An empty list
    // gives an empty text, so the result can be appended without a test.
    EXPECT_EQ(kesinfo_tool::didYouMean({"a", "b", "c"}, true),
              "; did you mean \"a\", \"b\" or \"c\"?");
    EXPECT_EQ(kesinfo_tool::didYouMean({}), "");
}

// Bytes that are not UTF-8 become U+FFFD in a JSON answer, where the JSON
// library would otherwise throw.
TEST(ToolRun, InvalidUtf8BecomesTheReplacementCharacter) {
    // The byte ff never occurs in UTF-8 and c3 opens a pair that is cut off, so each becomes one
    // replacement character. The lookup still succeeds because what follows the dot in a version
    // takes no part in it, though the answer repeats it.
    Outcome o = runTool({"doi", "Aqua", "MODIS", "L2", "OC", "2022.\xff\xc3", "--json"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Json::parse(o.out)["version"], "2022.\xef\xbf\xbd\xef\xbf\xbd");
    // In Latin-1 e9 is a whole letter, but in UTF-8 it opens a sequence of three bytes. Here the
    // text ends after it, so it is replaced once.
    Json latin1 = Json{{"text", "caf\xe9"}};
    EXPECT_EQ(kesinfo_tool::dumpJson(latin1), "{\n  \"text\": \"caf\xef\xbf\xbd\"\n}");
}

// A random JSON value with the shapes an answer may take: nested objects and
// arrays (empty ones too), strings with line feeds, quotes and non-ASCII text.
Json randomJson(std::mt19937& random, int depth) {
    // Kinds 0 to 4 are plain values and the higher ones hold further values. At depth 0 only plain
    // values can be drawn, which ends the recursion.
    std::uniform_int_distribution<int> kind(0, depth > 0 ? 7 : 4);
    const char* const texts[] = {"", "a", "line\nfeed", "quote \" and \\", "m^-3 \xc2\xb5m", "\t"};
    switch (kind(random)) {
    case 0:
        return nullptr;
    case 1:
        return std::uniform_int_distribution<int>(-1000, 1000)(random);
    case 2:
        return std::uniform_real_distribution<double>(-1e6, 1e6)(random);
    case 3:
        return texts[std::uniform_int_distribution<std::size_t>(0, std::size(texts) - 1)(random)];
    case 4:
        return random() % 2 == 0;
    case 5:
    case 6: {
        // The numbered keys differ within an object, so no member overwrites another. A draw of 0
        // leaves the object empty, a layout of its own in the dump.
        Json object = Json::object();
        int n = std::uniform_int_distribution<int>(0, 4)(random);
        for (int i = 0; i < n; ++i)
            object["key" + std::to_string(i)] = randomJson(random, depth - 1);
        return object;
    }
    default: {
        Json array = Json::array();
        int n = std::uniform_int_distribution<int>(0, 4)(random);
        for (int i = 0; i < n; ++i)
            array.push_back(randomJson(random, depth - 1));
        return array;
    }
    }
}

// The text report is rebuilt from the JSON findings and must equal the real one byte for byte, so
// neither form can hold a finding, place or count that the other lacks.
TEST(ToolRun, CheckTextAndJsonSayTheSame) {
    // runTool also passes --data-root with the small root. The root named after the subcommand is
    // the one that must be checked, as the answer's "root" shows.
    const std::string root = KESINFO_SOURCE_DIR "/tests/tool/fixtures/check faults";
    Outcome text = runTool({"check", root});
    Outcome json = runTool({"check", root, "--json"});
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(json.status, 1);
    Json answer = Json::parse(json.out);
    EXPECT_EQ(answer["root"], root);
    std::string lines;
    // The counts are indexed by the position of the word in severities: 0 for note, 1 for warning,
    // 2 for error. The two orders must stay in step.
    int counts[3] = {0, 0, 0};
    const std::vector<std::string> severities = {"note", "warning", "error"};
    for (const Json& f : answer["findings"]) {
        std::string place = f["file"].get<std::string>();
        if (f["line"] != 0)
            place += ":" + std::to_string(f["line"].get<int>());
        if (f["column"] != 0)
            place += ":" + std::to_string(f["column"].get<int>());
        std::string severity = f["severity"];
        // The index is the distance to the word found, so the list has to name every severity that
        // a finding can carry.
        ++counts[std::find(severities.begin(), severities.end(), severity) - severities.begin()];
        lines += place + ": " + severity + ": " + f["message"].get<std::string>() + " [" +
                 f["code"].get<std::string>() + "]\n";
    }
    EXPECT_EQ(answer["notes"], counts[0]);
    EXPECT_EQ(answer["warnings"], counts[1]);
    EXPECT_EQ(answer["errors"], counts[2]);
    EXPECT_GT(counts[2], 0);
    // The closing line is written with plural errors and warnings but a singular note, so a change
    // to the fixture's counts may need a change of words here.
    lines += root + ": " + std::to_string(counts[2]) + " errors, " + std::to_string(counts[1]) +
             " warnings, " + std::to_string(counts[0]) + " note\n";
    EXPECT_EQ(text.out, lines);
}

// Past the findings listed of one code in one file, a summary stands for the
// rest: the error count is still every error, as the library counts it, in
// the text and in the JSON.
TEST(ToolRun, CheckCountsTheErrorsThatASummaryStandsFor) {
    namespace fs = std::filesystem;
    // The test adds lines to a data file, so it works on a copy. Clearing the directory first
    // removes what a run that stopped at a failed assertion may have left.
    const fs::path root = fs::path(testing::TempDir()) / "kesinfo many errors";
    fs::remove_all(root);
    fs::copy(KESINFO_SOURCE_DIR "/tests/tool/fixtures/check faults", root,
             fs::copy_options::recursive);
    {
        // All 200 lines repeat one mistake in one file, which is what brings on the summary. The
        // enclosing block closes the file, so the lines are on disk before the check reads them.
        std::ofstream file(root / "avhrr/kelvo_sensor_info.dat", std::ios::app);
        for (int i = 0; i < 200; ++i)
            file << "F0(1) = not a number\n";
    }
    // The callback ignores the findings, as only the returned number of errors is needed for
    // comparison.
    int errors = kesinfoCheckDataRoot(
        root.c_str(), [](const kesinfoFinding*, void*) {}, nullptr);
    // The added lines account for 200 errors, and the copied fixture must bring at least one of
    // its own.
    ASSERT_GT(errors, 200);
    Outcome text = runTool({"check", root.string()});
    Outcome json = runTool({"check", root.string(), "--json"});
    EXPECT_EQ(text.status, 1);
    Json answer = Json::parse(json.out);
    EXPECT_EQ(answer["errors"], errors);
    // Fewer listed than counted proves that a summary did take the place of some errors. Without
    // this the equal totals could come from a complete listing.
    int listed = 0;
    for (const Json& f : answer["findings"])
        listed += f["severity"] == "error";
    EXPECT_LT(listed, errors);
    EXPECT_NE(text.out.find(root.string() + ": " + std::to_string(errors) + " errors, "),
              std::string::npos)
        << text.out;
    fs::remove_all(root);
}

// Each round writes the same elements one by one and as a whole array. A length of 0 is drawn too,
// so the writer must also get the empty array right when add is never called.
TEST(JsonArrayWriter, WritesWhatAWholeArrayDumps) {
    std::mt19937 random(20261221);
    for (int round = 0; round < 2000; ++round) {
        Json whole = Json::array();
        int n = std::uniform_int_distribution<int>(0, 5)(random);
        for (int i = 0; i < n; ++i)
            whole.push_back(randomJson(random, 3));
        std::ostringstream streamed;
        kesinfo_tool::JsonArrayWriter writer(streamed);
        for (const Json& element : whole)
            writer.add(element);
        // finish is called once after the last element and completes the array. The expected text
        // has one line feed more than dump gives, so the writer has to end its output with it.
        writer.finish();
        ASSERT_EQ(streamed.str(), whole.dump(2) + "\n") << "round " << round;
    }
}

} // namespace

// A cell that holds the delimiter, a quote, a line end or a backslash comes
// back whole from a CSV or TSV reader.
TEST(ToolOutput, DelimitedCellsSurviveTheirSpecialCharacters) {
    using kesinfo_tool::delimitedRow;
    using kesinfo_tool::TableFormat;
    // CSV puts quotes round a cell that holds a comma, a quote or a line end and doubles the
    // quotes inside, so say "hi" becomes "say ""hi""". TSV uses backslash escapes for tabs, line
    // ends and backslashes, and leaves commas and quotes as they are. Two empty cells still give
    // one delimiter, which keeps the number of columns.
    const struct {
        std::vector<std::string> row;
        std::string csv, tsv;
    } cases[] = {
        {{"plain", "two words"}, "plain,two words\n", "plain\ttwo words\n"},
        {{"a,b", "say \"hi\""}, "\"a,b\",\"say \"\"hi\"\"\"\n", "a,b\tsay \"hi\"\n"},
        {{"line\nfeed", "cr\r"}, "\"line\nfeed\",\"cr\r\"\n", "line\\nfeed\tcr\\r\n"},
        {{"tab\there", "back\\slash"}, "tab\there,back\\slash\n", "tab\\there\tback\\\\slash\n"},
        {{"", ""}, ",\n", "\t\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(delimitedRow(c.row, TableFormat::csv), c.csv);
        EXPECT_EQ(delimitedRow(c.row, TableFormat::tsv), c.tsv);
    }
}
