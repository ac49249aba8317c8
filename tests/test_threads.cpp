// Threads that share the library: lookups by name, walks, characteristics
// queries for different sensors, DOI and keyword calls, all at once from
// several threads on the sample data root, from a fresh start so that the
// first calls race too. Every answer that does not depend on the shared walk
// cursor must equal the answer the same call gives in one thread; a walk must
// hand out entries of the catalogue. Run under ThreadSanitizer by scripts/test,
// where any data race fails the run.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "catalogue_fixtures.h"
#include "child_process.h"
#include "kesinfo.h"
#include "kesinfo_check.h"
#include "kesinfo_internal.h"
#include "test_support.h"

namespace {

constexpr int kThreads = 8;
constexpr int kIterations = 400;

// Sensors with a characteristics file in the sample data root.
const int kSensors[] = {0, 6, 7, 11, 20, 30};

// Every field of a record, as text.
std::string recordText(const productInfo_str* r) {
    std::string text;
    auto field = [&](const char* name, const char* value) {
        text.append(name).append("=").append(value != nullptr ? value : "(null)").append("\n");
    };
    auto number = [&](const char* name, double value) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%s=%.17g\n", name, value);
        text += buffer;
    };
    field("description", r->description);
    field("units", r->units);
    field("palette", r->palette);
    field("paramDesignator", r->paramDesignator);
    number("paramWaveMin", r->paramWaveMin);
    number("paramWaveMax", r->paramWaveMax);
    field("standardName", r->standardName);
    field("category", r->category);
    field("dataType", r->dataType);
    field("prefix", r->prefix);
    field("suffix", r->suffix);
    field("algorithmName", r->algorithmName);
    field("productName", r->productName);
    number("cat_ix", r->cat_ix);
    number("prod_ix", r->prod_ix);
    number("rank", r->rank);
    number("fillValue", r->fillValue);
    number("validMin", r->validMin);
    number("validMax", r->validMax);
    field("displayScale", r->displayScale);
    number("displayMin", r->displayMin);
    number("displayMax", r->displayMax);
    number("scaleFactor", r->scaleFactor);
    number("addOffset", r->addOffset);
    field("reference", r->reference);
    field("comment", r->comment);
    field("titleFormat", r->titleFormat);
    return text;
}

std::string orNull(const char* text) {
    return text != nullptr ? text : "(null)";
}

struct Lookup {
    std::string name;
    int sensor;
    std::string answer; // result, full name and record
};

struct Characteristics {
    int sensor;
    const char* query;
    std::string answer; // counts and every element of the array
};

struct Doi {
    const char* platform;
    const char* sensor;
    const char* level;
    const char* suite;
    const char* version;
    std::string answer = {};
};

struct Keywords {
    const char* suite;
    std::string answer;
};

std::string lookupAnswer(const std::string& name, int sensor) {
    Record record;
    int found = findProductInfo(name.c_str(), sensor, record.info);
    return std::to_string(found) + " " + getProductNameFull(record.info) + "\n" +
           recordText(record.info);
}

std::string characteristicsAnswer(int sensor, const char* query) {
    void* array = nullptr;
    int bands = rdsensorinfo(sensor, 0, query, &array);
    int infrared = rdsensorinfo(sensor, 0, "NbandsIR", nullptr);
    int visible = rdsensorinfo(sensor, 0, "NbandsVIS", nullptr);
    std::string text = std::to_string(bands) + " " + std::to_string(infrared) + " " +
                       std::to_string(visible) + ":";
    for (int i = 0; array != nullptr && i < bands + infrared; ++i) {
        char value[32];
        if (std::strcmp(query, "iwave") == 0)
            std::snprintf(value, sizeof value, " %d", static_cast<const int*>(array)[i]);
        else
            std::snprintf(value, sizeof value, " %.9g",
                          double{static_cast<const float*>(array)[i]});
        text += value;
    }
    return text;
}

std::string doiAnswer(const Doi& d) {
    return orNull(getDOI(d.platform, d.sensor, d.level, d.suite, d.version));
}

std::string keywordsAnswer(const char* suite) {
    return orNull(getGCMDKeywords(suite));
}

// The calls of the test and their answers in one thread.
struct Reference {
    std::vector<Lookup> lookups;
    std::vector<Characteristics> characteristics;
    std::vector<Doi> dois;
    std::vector<Keywords> keywords;
    std::set<std::string> walkNames; // the full name of every entry of a walk
};

// Names built from a walk of the catalogue: every entry's name for each
// sensor, with the sensor's first band inside a "wave" entry's window, and
// the default chlorophyll product and a name that denotes nothing.
Reference buildReference() {
    Reference ref;
    std::vector<std::string> names = {"chl_ocx", "no_such_product"};
    Record record;
    getFirstProductInfo(record.info);
    do {
        ref.walkNames.insert(getProductNameFull(record.info));
        std::string designator = record.info->paramDesignator;
        if (designator == "none") {
            names.push_back(getProductNameFull(record.info));
            continue;
        }
        for (int sensor : kSensors) {
            int* iwave = nullptr;
            int bands = rdsensorinfo(sensor, 0, "iwave", &iwave) +
                        rdsensorinfo(sensor, 0, "NbandsIR", nullptr);
            for (int i = 0; i < bands; ++i)
                if (designator != "wave" || (iwave[i] >= record.info->paramWaveMin &&
                                             iwave[i] <= record.info->paramWaveMax)) {
                    names.push_back(std::string(record.info->prefix) + std::to_string(iwave[i]) +
                                    record.info->suffix);
                    break;
                }
        }
    } while (getNextProductInfo(record.info) == 1);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    for (std::size_t i = 0; i < names.size(); ++i) {
        int sensor = kSensors[i % std::size(kSensors)];
        ref.lookups.push_back({names[i], sensor, lookupAnswer(names[i], sensor)});
    }
    for (int sensor : kSensors)
        for (const char* query : {"iwave", "fwave", "Fobar", "t_co2"})
            ref.characteristics.push_back({sensor, query, characteristicsAnswer(sensor, query)});
    ref.dois = {{"aqua", "modis", "l2", "oc", "2022.0"},
                {"Terra", "MODIS", "L2", "OC", "2018"},
                {"suomi-npp", "viirs", "l2", "oc", "2022"},
                {"aqua", "modis", "l3m", "chl", "2022"},
                {"aqua", "modis", "l2", "absent", "1"}};
    for (Doi& d : ref.dois)
        d.answer = doiAnswer(d);
    for (const char* suite : {"OC", "IOP", "SST", "PAR", "BGC", "absent"})
        ref.keywords.push_back({suite, keywordsAnswer(suite)});
    return ref;
}

class Failures {
  public:
    void add(const std::string& what) {
        std::lock_guard<std::mutex> hold(mutex_);
        if (count_++ < 5)
            first_ += what + "\n";
    }
    int count() const { return count_; }
    const std::string& first() const { return first_; }

  private:
    std::mutex mutex_;
    std::atomic<int> count_{0};
    std::string first_;
};

// Holds every thread until all have started, so that the first calls race.
class StartLine {
  public:
    explicit StartLine(int threads) : waiting_(threads) {}
    void arrive() {
        std::unique_lock<std::mutex> hold(mutex_);
        if (--waiting_ == 0)
            go_.notify_all();
        else
            go_.wait(hold, [this] { return waiting_ == 0; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable go_;
    int waiting_;
};

void expectSame(Failures& failures, const char* what, const std::string& got,
                const std::string& expected) {
    if (got != expected)
        failures.add(std::string(what) + ": got [" + got.substr(0, 200) + "] expected [" +
                     expected.substr(0, 200) + "]");
}

// One thread's calls: a random mix, the same for every run of the test.
void work(int index, const Reference& ref, StartLine& start, Failures& failures) {
    std::mt19937 random(1234u + static_cast<unsigned>(index));
    auto pick = [&](std::size_t size) {
        return std::uniform_int_distribution<std::size_t>(0, size - 1)(random);
    };
    // The thread's last DOI and keyword answers, which must still read the
    // same until its own next call, whatever the other threads do meanwhile.
    const char* lastDoi = nullptr;
    std::string lastDoiText;
    const char* lastKeywords = nullptr;
    std::string lastKeywordsText;
    start.arrive();
    for (int i = 0; i < kIterations; ++i) {
        if (lastDoi != nullptr && lastDoiText != lastDoi)
            failures.add("a DOI answer changed under another thread's call");
        if (lastKeywords != nullptr && lastKeywordsText != lastKeywords)
            failures.add("a keyword answer changed under another thread's call");
        switch (i % 5) {
        case 0: {
            const Lookup& l = ref.lookups[pick(ref.lookups.size())];
            expectSame(failures, l.name.c_str(), lookupAnswer(l.name, l.sensor), l.answer);
            break;
        }
        case 1: {
            Record record;
            getFirstProductInfo(record.info);
            for (int step = 0; step < 4; ++step) {
                if (ref.walkNames.count(getProductNameFull(record.info)) == 0)
                    failures.add(std::string("a walk handed out ") +
                                 getProductNameFull(record.info));
                if (getNextProductInfo(record.info) == 0)
                    break;
            }
            break;
        }
        case 2: {
            const Characteristics& c = ref.characteristics[pick(ref.characteristics.size())];
            expectSame(failures, c.query, characteristicsAnswer(c.sensor, c.query), c.answer);
            break;
        }
        case 3: {
            const Doi& d = ref.dois[pick(ref.dois.size())];
            const char* doi = getDOI(d.platform, d.sensor, d.level, d.suite, d.version);
            expectSame(failures, "getDOI", orNull(doi), d.answer);
            if (doi != nullptr) {
                lastDoi = doi;
                lastDoiText = doi;
            }
            break;
        }
        default: {
            const Keywords& k = ref.keywords[pick(ref.keywords.size())];
            const char* list = getGCMDKeywords(k.suite);
            expectSame(failures, "getGCMDKeywords", orNull(list), k.answer);
            if (list != nullptr) {
                lastKeywords = list;
                lastKeywordsText = list;
            }
            break;
        }
        }
    }
}

TEST(Threads, AnswersEqualTheSingleThreadedAnswers) {
    setenv("KESDATAROOT", KESINFO_SOURCE_DIR "/data", 1);
    want_verbose = 0;
    kesinfo::resetCatalogueState();
    kesinfo::resetSensorInfoState();
    const Reference ref = buildReference();
    ASSERT_GT(ref.lookups.size(), 20u);
    // A fresh start: the threads' first calls load the catalogue and the
    // sensors while the others call in.
    kesinfo::resetCatalogueState();
    kesinfo::resetSensorInfoState();
    Failures failures;
    StartLine start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(work, t, std::cref(ref), std::ref(start), std::ref(failures));
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.count(), 0) << failures.first();
    kesinfo::resetCatalogueState();
    kesinfo::resetSensorInfoState();
}

// A fault in exit mode ends the process only after its call has released
// the library-wide lock: a handler that the program registered with atexit
// can still call the library. A lock still held would hang the child.
TEST(Threads, TheLockIsReleasedBeforeAFaultEndsTheProcess) {
    ChildResult r = runInChild(
        [] {
            setenv("KESDATAROOT", KESINFO_SOURCE_DIR "/data", 1);
            std::atexit([] {
                const char* keywords = getGCMDKeywords("PAR");
                std::printf("at exit: %s\n", keywords != nullptr ? "keywords" : "none");
                std::fflush(stdout);
            });
            kesinfo::setFaultHook(nullptr); // the library's own exit(1)
            Record record;
            findProductInfo("chl_ocx", 3, record.info); // AVHRR has no default
        },
        20);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(withSourcePlaceholder(r.out),
              "{src}: need a default chlorophyll algorithm for this sensor\nat exit: keywords\n");
}

// The data-root check calls the caller's function without the library-wide
// lock held, so that the function may wait for another thread that calls the
// library. A lock still held would hang the child.
TEST(Threads, TheCheckCallsItsCallerWithoutTheLock) {
    TempDataRoot root;
    root.write("common/product.xml", "<products>");
    ChildResult r = runInChild(
        [&] {
            int findings = 0;
            kesinfoCheckDataRoot(
                root.path().c_str(),
                [](const kesinfoFinding*, void* user) {
                    std::thread other([] { freeProductInfo(allocateProductInfo()); });
                    other.join();
                    ++*static_cast<int*>(user);
                },
                &findings);
            std::printf("%s\n", findings > 0 ? "findings" : "none");
        },
        20);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "findings\n");
}

// The metadata lists are each thread's own: another thread's lists, built
// while this thread reads its own, change none of its items.
TEST(Threads, EachThreadHasItsOwnMetadataLists) {
    setenv("KESDATAROOT", KESINFO_SOURCE_DIR "/data", 1);
    ASSERT_GT(kesinfoKeywordCount("OC"), 1);
    const std::string keyword = kesinfoKeyword(1);
    ASSERT_GT(kesinfoKeywordSuiteCount(), 1);
    const std::string suite = kesinfoKeywordSuite(0);
    ASSERT_GT(kesinfoDoiDataSetCount(), 0);
    const std::string doi = kesinfoDoiDataSet(0, KESINFO_DOI_ANSWER);
    std::thread other([] {
        for (int i = 0; i < 50; ++i) {
            kesinfoKeywordCount("SST");
            kesinfoKeywordSuiteCount();
            kesinfoDoiDataSetCount();
            kesinfoDoiMissStep("nowhere", "modis", "l2", "oc", "2022");
        }
        EXPECT_GT(kesinfoDoiMissNameCount(), 0);
    });
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(kesinfoKeyword(1), keyword);
        EXPECT_EQ(kesinfoKeywordSuite(0), suite);
        EXPECT_EQ(kesinfoDoiDataSet(0, KESINFO_DOI_ANSWER), doi);
    }
    other.join();
    EXPECT_EQ(kesinfoDoiMissNameCount(), 0); // this thread asked for no miss
}

// One call's whole answer and the message it kept, as text.
std::string withKept(std::string answer) {
    return answer + " | kept " + orNull(kesinfoLastFault());
}

// The answers a root gives, one call each, so that no answer can straddle a
// switch of roots.
struct RootCall {
    const char* what;
    std::string (*call)();
};
const RootCall kRootCalls[] = {
    {"Rrs_443", [] { return withKept(lookupAnswer("Rrs_443", 7)); }},
    {"chl_ocx", [] { return withKept(lookupAnswer("chl_ocx", 7)); }},
    {"only", [] { return withKept(lookupAnswer("only", 7)); }},
    {"iwave",
     [] {
         int* waves = nullptr;
         int bands = rdsensorinfo(7, 0, "iwave", &waves);
         std::string text = std::to_string(bands) + ":";
         for (int i = 0; waves != nullptr && i < bands; ++i)
             text += " " + std::to_string(waves[i]);
         return withKept(text);
     }},
    {"doi", [] { return withKept(orNull(getDOI("aqua", "modis", "l2", "oc", "2022"))); }},
    {"keywords", [] { return withKept(orNull(getGCMDKeywords("OC"))); }},
};

// Threads that call while another switches the process between two data
// roots: every answer is the one of the sample root or the one of the other,
// never a mixture, a crash or (under ThreadSanitizer) a race. Null gives the
// root back to KESDATAROOT, the sample root here.
TEST(Threads, EveryAnswerComesFromOneRootWhileAnotherThreadSwitchesRoots) {
    setenv("KESDATAROOT", KESINFO_SOURCE_DIR "/data", 1);
    want_verbose = 0;
    TempDataRoot other;
    other.write("common/product.xml",
                "<products><product name=\"only\"><units>u</units><category>Test</category>"
                "<algorithm><description>only here</description></algorithm></product>"
                "<product "
                "name=\"Rrs\"><units>1</units><category>Test</category><paramDesignator>wave</"
                "paramDesignator>"
                "<algorithm><description>other Rrs %d</description></algorithm>"
                "</product></products>");
    other.write("modis/aqua/kelvo_sensor_info.dat",
                "Nbands = 2\nLambda(1) = 443\nLambda(2) = 555\n");
    int previous = kesinfoSetFaultMode(KESINFO_FAULT_RETURN); // the other root lacks tables
    constexpr std::size_t kCalls = std::size(kRootCalls);
    std::vector<std::string> sample(kCalls), changed(kCalls);
    ASSERT_EQ(kesinfoSetDataRoot(other.path().c_str()), 0);
    for (std::size_t i = 0; i < kCalls; ++i)
        changed[i] = kRootCalls[i].call();
    ASSERT_EQ(kesinfoSetDataRoot(nullptr), 0);
    for (std::size_t i = 0; i < kCalls; ++i) {
        sample[i] = kRootCalls[i].call();
        EXPECT_NE(sample[i], changed[i]) << kRootCalls[i].what << " tells the roots apart";
    }

    constexpr int kCallers = 4;
    std::atomic<bool> done{false};
    Failures failures;
    StartLine start(kCallers + 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kCallers; ++t)
        threads.emplace_back([&, t] {
            std::mt19937 random(77u + static_cast<unsigned>(t));
            std::uniform_int_distribution<std::size_t> pick(0, kCalls - 1);
            start.arrive();
            for (int i = 0; i < 300 || !done.load(); ++i) {
                std::size_t which = pick(random);
                std::string got = kRootCalls[which].call();
                if (got != sample[which] && got != changed[which])
                    failures.add(std::string(kRootCalls[which].what) + ": [" + got + "]");
                if (i > 5000)
                    break;
            }
        });
    threads.emplace_back([&] {
        const std::string sampleRoot = KESINFO_SOURCE_DIR "/data";
        start.arrive();
        for (int i = 0; i < 150; ++i) {
            const char* root = i % 3 == 0   ? other.path().c_str()
                               : i % 3 == 1 ? nullptr
                                            : sampleRoot.c_str();
            if (kesinfoSetDataRoot(root) != 0)
                failures.add("a switch of roots failed");
            std::this_thread::yield();
        }
        done = true;
    });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.count(), 0) << failures.first();
    kesinfoSetDataRoot(nullptr);
    kesinfoSetFaultMode(previous);
    kesinfoClearFault();
}

} // namespace
