// Calls that find their file unchanged answer from what they kept: the DOI
// and keyword tables with the last question's answer, the characteristics
// loads with the candidate paths composed for the data root. Random sequences
// of calls, rewrites, touches, removals, root switches and reloads run twice
// over the same files: once as a program makes them, and once the plain way,
// as the reference: before each call that would read a file, the tables and
// loads are forgotten, and a question never asked otherwise takes the place
// of the last answer, so that every reference call reads its file and walks
// it. Every answer, kept message and verbose line of
// the two must be the same. Files are aged past the two seconds of timestamp
// granularity before the first run's phases, so that its calls do keep.
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <random>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "kesinfo.h"
#include "kesinfo_internal.h"
#include "test_support.h"

namespace {

constexpr int kSeaWiFS = 0;
constexpr int kModisTerra = 6; // no file of its own here: the modis one answers
constexpr int kModisAqua = 7;

// The versions of each file; the same size where a rewrite in place must be
// told by its times alone. The last ones do not load.
const std::vector<std::string> doiVersions = {
    "<EID name=\"10.1\"><platform name=\"AQUA\"><sensor name=\"MODIS\"><level name=\"L2\">"
    "<suite name=\"OC\"><version name=\"2022\"/></suite><suite name=\"IOP\"><version "
    "name=\"1\"/></suite></level></sensor></platform><platform name=\"NPP\"><sensor "
    "name=\"VIIRS\"><level name=\"L3\"><alias> 10.9/a </alias><suite name=\"OC\"><version "
    "name=\"1\"/></suite></level></sensor></platform></EID>",
    "<EID name=\"10.2\"><platform name=\"AQUA\"><sensor name=\"MODIS\"><level name=\"L2\">"
    "<suite name=\"OC\"><version name=\"2022\"/></suite><suite name=\"IOP\"><version "
    "name=\"1\"/></suite></level></sensor></platform><platform name=\"NPP\"><sensor "
    "name=\"VIIRS\"><level name=\"L3\"><alias> 10.9/b </alias><suite name=\"OC\"><version "
    "name=\"1\"/></suite></level></sensor></platform></EID>",
    "<EID name=\"10.3\"><platform name=\"AQUA\"><sensor name=\"MODIS\"><level name=\"L2\">"
    "<suite name=\"OC\"><version name=\"1\"/></suite></level></sensor></platform></EID>",
    "<broken",
    "<other/>",
};

const std::vector<std::string> keywordVersions = {
    "<GCMDKeywords><suite name=\"OC\"><keyword>A</keyword><keyword>B</keyword></suite>"
    "<suite name=\"IOP\"><keyword>C</keyword></suite></GCMDKeywords>",
    "<GCMDKeywords><suite name=\"OC\"><keyword>X</keyword><keyword>B</keyword></suite>"
    "<suite name=\"IOP\"><keyword>C</keyword></suite></GCMDKeywords>",
    "<GCMDKeywords><suite name=\"OC\"/><suite name=\"IOP\"><keyword>D</keyword><keyword>E"
    "</keyword></suite></GCMDKeywords>",
    "<broken",
};

const std::vector<std::string> characteristicsVersions = {
    "Nbands = 3\nLambda(1) = 412.0\nLambda(2) = 443.0\nLambda(3) = 865.0\nFo(1) = 1.5\n"
    "Fo(2) = 1.8\nFo(3) = 0.9\n",
    "Nbands = 3\nLambda(1) = 413.0\nLambda(2) = 443.0\nLambda(3) = 865.0\nFo(1) = 1.5\n"
    "Fo(2) = 1.8\nFo(3) = 0.7\n",
    "Nbands = 2\nLambda(1) = 490.0\nLambda(2) = 555.0\nFo(1) = 2.0\n",
    "Lambda(1) = 412.0\n",
    "Nbands = 0\n",
};

struct DataFile {
    const char* relative;
    const std::vector<std::string>* versions;
};

const DataFile dataFiles[] = {
    {"common/doi.xml", &doiVersions},
    {"common/GCMDKeywords.xml", &keywordVersions},
    {"seawifs/kelvo_sensor_info.dat", &characteristicsVersions},
    {"eval/seawifs/kelvo_sensor_info.dat", &characteristicsVersions},
    {"modis/aqua/kelvo_sensor_info.dat", &characteristicsVersions},
    {"modis/kelvo_sensor_info.dat", &characteristicsVersions},
};
constexpr int kDataFiles = sizeof dataFiles / sizeof dataFiles[0];

// Questions that the tables answer (the first ones) and miss, and names to
// mix them with.
using DoiQuestion = std::array<const char*, 5>;
const DoiQuestion doiQuestions[] = {
    {"AQUA", "MODIS", "L2", "OC", "2022"}, {"aqua", "modis", "l2", "oc", "2022.0"},
    {"AQUA", "MODIS", "L2", "IOP", "1"},   {"Suomi-NPP", "VIIRS", "L3", "OC", "1"},
    {"AQUA", "MODIS", "L2", "OC", "1"},    {"TERRA", "MODIS", "L2", "OC", "2022"},
    {"AQUA", "MODIS", "L2", "OC", "3"},
};
const char* const platforms[] = {"AQUA", "aqua", "Suomi-NPP", "TERRA"};
const char* const sensors[] = {"MODIS", "VIIRS"};
const char* const levels[] = {"L2", "l3"};
const char* const suites[] = {"OC", "IOP", "oc"};
const char* const versions[] = {"2022", "2022.0", "1"};
const char* const keywordSuites[] = {"OC", "IOP", "oc", "none"};
const int sensorIds[] = {kSeaWiFS, kModisTerra, kModisAqua};
const char* const queryNames[] = {"iwave", "fwave", "Fobar", "Nbands", "NbandsIR", "nope"};

template <typename T, std::size_t N> const T& pick(std::mt19937& random, const T (&choices)[N]) {
    return choices[std::uniform_int_distribution<std::size_t>(0, N - 1)(random)];
}

bool chance(std::mt19937& random, int percent) {
    return std::uniform_int_distribution<int>(0, 99)(random) < percent;
}

// The standard output of a run, into a file read after each call.
class CapturedOutput {
  public:
    CapturedOutput() {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        file_ = std::tmpfile();
        dup2(fileno(file_), STDOUT_FILENO);
    }
    ~CapturedOutput() {
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        std::fclose(file_);
    }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    // What was printed since the last time.
    std::string fresh() {
        std::fflush(stdout);
        off_t end = lseek(STDOUT_FILENO, 0, SEEK_CUR);
        std::string text(static_cast<std::size_t>(end - read_), '\0');
        if (!text.empty() && pread(fileno(file_), text.data(), text.size(), read_) < 0)
            text = "(unreadable)";
        read_ = end;
        return text;
    }

  private:
    int saved_ = -1;
    std::FILE* file_ = nullptr;
    off_t read_ = 0;
};

std::string textOf(const char* text) {
    return text != nullptr ? "\"" + std::string(text) + "\"" : "null";
}

// The arguments and answers of one run, a line per step.
using Transcript = std::vector<std::string>;

enum class Way { asCalled, plain };

class CallSequence {
  public:
    CallSequence(Way way, unsigned seed, const TempDataRoot (&roots)[2])
        : way_(way), random_(seed), roots_(roots) {}

    Transcript steps(int count, int phases) {
        kesinfoSetDataRoot(nullptr);
        for (const TempDataRoot& root : roots_)
            for (int file = 0; file < kDataFiles; ++file)
                root.write(dataFiles[file].relative, (*dataFiles[file].versions)[&root - roots_]);
        roots_[0].activate();
        kesinfoReload();
        want_verbose = 0;
        Transcript transcript;
        CapturedOutput output;
        for (int phase = 0; phase < phases; ++phase) {
            // Most rewrites come before a phase, so that the files are old
            // enough to be kept again for most of it.
            if (phase > 0)
                for (int i = 0; i < 4; ++i)
                    transcript.push_back(rewrite());
            // Only the run as called depends on the files' age.
            if (way_ == Way::asCalled)
                std::this_thread::sleep_for(std::chrono::milliseconds(2100));
            for (int i = 0; i < count / phases; ++i) {
                std::string line = step();
                std::string printed = output.fresh();
                if (!printed.empty())
                    line += " printed " + printed;
                transcript.push_back(line);
            }
        }
        want_verbose = 0;
        kesinfoSetDataRoot(nullptr);
        return transcript;
    }

  private:
    std::string step() {
        // Mostly calls, so that what they keep is asked again before the
        // files or the root change under it.
        int what = std::uniform_int_distribution<int>(0, 99)(random_);
        if (what < 25)
            return called(doi());
        if (what < 45)
            return called(keywords());
        if (what < 83)
            return sensorQuery();
        if (what < 85)
            return rewrite();
        if (what < 86)
            return touch();
        if (what < 97)
            return switchRoot();
        if (what < 98) {
            kesinfoReload();
            return "reload";
        }
        want_verbose = !want_verbose;
        return want_verbose ? "verbose" : "quiet";
    }

    // The message that the last call kept.
    static std::string messageOf() {
        return " kind " + std::to_string(kesinfoLastFaultKind()) + " message " +
               textOf(kesinfoLastFault());
    }

    static std::string called(std::string line) { return line + messageOf(); }

    static std::string valuesOf(int count, const void* pointer, bool whole) {
        std::string values;
        char value[64];
        for (int i = 0; i < count; ++i) {
            if (whole)
                std::snprintf(value, sizeof value, " %d", static_cast<const int*>(pointer)[i]);
            else
                std::snprintf(value, sizeof value, " %a",
                              double{static_cast<const float*>(pointer)[i]});
            values += value;
        }
        return values;
    }

    const char* argument(const char* chosen) { return chance(random_, 3) ? nullptr : chosen; }

    std::string doi() {
        // Asked again often, as programs do, for the last answer to be taken.
        if (chance(random_, 40)) {
        } else if (chance(random_, 80)) {
            doiArguments_ = pick(random_, doiQuestions);
            for (const char*& each : doiArguments_)
                each = argument(each);
        } else {
            doiArguments_ = {argument(pick(random_, platforms)), argument(pick(random_, sensors)),
                             argument(pick(random_, levels)), argument(pick(random_, suites)),
                             argument(pick(random_, versions))};
        }
        const auto& a = doiArguments_;
        if (way_ == Way::plain) {
            // A question never asked otherwise takes the place of the last
            // answer, and the table is forgotten after it.
            getDOI("-", "-", "-", "-", "-");
            kesinfo::forgetMetadataTables();
        }
        const char* answer = getDOI(a[0], a[1], a[2], a[3], a[4]);
        std::string line = "getDOI(";
        for (const char* each : a)
            line += textOf(each) + ",";
        return line + ") " + textOf(answer);
    }

    std::string keywords() {
        if (!chance(random_, 40))
            keywordSuite_ = argument(pick(random_, keywordSuites));
        if (way_ == Way::plain) {
            getGCMDKeywords("-");
            kesinfo::forgetMetadataTables();
        }
        return "getGCMDKeywords(" + textOf(keywordSuite_) + ") " +
               textOf(getGCMDKeywords(keywordSuite_));
    }

    std::string sensorQuery() {
        if (!chance(random_, 15)) {
            sensor_ = pick(random_, sensorIds);
            flags_ = chance(random_, 25) ? KESINFO_EVAL_TREE : 0;
            name_ = pick(random_, queryNames);
        }
        // A query for the recorded sensor loads nothing either way.
        if (way_ == Way::plain && kesinfo::recordedSensor() != sensor_)
            kesinfo::staleSensorLoads();
        bool counts = std::strncmp(name_, "Nbands", 6) == 0;
        void* pointer = nullptr;
        bool withOut = !counts || chance(random_, 50);
        int result = rdsensorinfo(sensor_, flags_, name_, withOut ? &pointer : nullptr);
        std::string line = "rdsensorinfo(" + std::to_string(sensor_) + "," +
                           std::to_string(flags_) + "," + name_ + (withOut ? ",out) " : ") ") +
                           std::to_string(result);
        if (result >= 0 && withOut) {
            if (counts)
                line += " = " + std::to_string(*static_cast<const int*>(pointer));
            else
                line += valuesOf(result, pointer, std::strcmp(name_, "iwave") == 0);
        }
        line += messageOf();
        // The loaded sensor's wavelengths, whatever was asked: a query for
        // the recorded sensor loads nothing.
        if (result >= 0) {
            int bands = rdsensorinfo(sensor_, flags_, "fwave", &pointer);
            line += " fwave" + valuesOf(bands, pointer, false);
        }
        return line;
    }

    std::string fileOf(int* file) {
        *file = std::uniform_int_distribution<int>(0, kDataFiles - 1)(random_);
        const TempDataRoot& root = roots_[chance(random_, 70) ? rootIndex_ : 1 - rootIndex_];
        return root.path() + "/" + dataFiles[*file].relative;
    }

    // In place (the same inode), a new version or the same one again, or
    // removed.
    std::string rewrite() {
        int file = 0;
        std::string path = fileOf(&file);
        const std::vector<std::string>& choices = *dataFiles[file].versions;
        int version =
            std::uniform_int_distribution<int>(-1, static_cast<int>(choices.size()) - 1)(random_);
        if (version < 0) {
            std::remove(path.c_str());
            return "remove " + path;
        }
        std::FILE* out = std::fopen(path.c_str(), "w");
        if (out == nullptr)
            return "unwritable " + path;
        std::fputs(choices[static_cast<std::size_t>(version)].c_str(), out);
        std::fclose(out);
        return "write " + std::to_string(version) + " " + path;
    }

    // A new modification time, now or long past (the change time is now
    // either way).
    std::string touch() {
        int file = 0;
        std::string path = fileOf(&file);
        timespec times[2];
        times[0].tv_nsec = UTIME_OMIT;
        if (chance(random_, 50)) {
            times[1].tv_nsec = UTIME_NOW;
        } else {
            times[1].tv_sec = 1000000000 + std::uniform_int_distribution<int>(0, 9)(random_);
            times[1].tv_nsec = 0;
        }
        utimensat(AT_FDCWD, path.c_str(), times, 0);
        return "touch " + path;
    }

    // Mostly through KESDATAROOT, which forgets nothing; a chosen root
    // (which reloads) stands in for it until it is given up again.
    std::string switchRoot() {
        int to = std::uniform_int_distribution<int>(0, 1)(random_);
        if (chance(random_, 80)) {
            roots_[to].activate();
            if (!chosen_)
                rootIndex_ = to;
            return "KESDATAROOT " + std::to_string(to);
        }
        chosen_ = !chosen_;
        if (!chosen_) {
            kesinfoSetDataRoot(nullptr);
            rootIndex_ = std::getenv("KESDATAROOT") == roots_[0].path() ? 0 : 1;
            return "chosen root none";
        }
        rootIndex_ = to;
        kesinfoSetDataRoot(roots_[to].path().c_str());
        return "chosen root " + std::to_string(to);
    }

    Way way_;
    std::mt19937 random_;
    const TempDataRoot (&roots_)[2];
    int rootIndex_ = 0; // the root whose files are mostly rewritten
    bool chosen_ = false;
    DoiQuestion doiArguments_{"AQUA", "MODIS", "L2", "OC", "2022"};
    const char* keywordSuite_ = "OC";
    int sensor_ = kSeaWiFS;
    int flags_ = 0;
    const char* name_ = "iwave";
};

class UnchangedCalls : public testing::TestWithParam<unsigned> {
  protected:
    void SetUp() override { mode_ = kesinfoSetFaultMode(KESINFO_FAULT_RETURN); }
    void TearDown() override { kesinfoSetFaultMode(mode_); }

  private:
    int mode_ = KESINFO_FAULT_EXIT;
};

TEST_P(UnchangedCalls, AnswerAsThePlainWay) {
    const TempDataRoot roots[2];
    constexpr int kSteps = 1600;
    constexpr int kPhases = 4;
    Transcript asCalled = CallSequence(Way::asCalled, GetParam(), roots).steps(kSteps, kPhases);
    Transcript plain = CallSequence(Way::plain, GetParam(), roots).steps(kSteps, kPhases);
    ASSERT_EQ(asCalled.size(), plain.size());
    for (std::size_t i = 0; i < asCalled.size(); ++i)
        ASSERT_EQ(asCalled[i], plain[i]) << "step " << i << " of seed " << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Seeds, UnchangedCalls, testing::Values(1u, 2u, 3u));

} // namespace
