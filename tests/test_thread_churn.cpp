// Threads that start and end all the time (a thread per request, a pool that
// is recreated): the blocks the library keeps per thread are given back when a
// thread ends and taken again by the next one, so they number at most the
// threads alive at once, and a thread that takes a block given back finds it
// as a new block is: no kept fault, no open failure, no list of the thread
// before. Run under ThreadSanitizer with the other thread tests.
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

#include "kesinfo.h"
#include "kesinfo_internal.h"
#include "test_support.h"
#include "threadState.h"

namespace {

constexpr const char* kDoi = "10.5067/AQUA/MODIS/L2/OC/2022";

// What the threads found wrong, for the main thread to report.
class Failures {
  public:
    void add(const std::string& what) {
        std::lock_guard<std::mutex> guard(lock_);
        if (count_++ == 0)
            first_ = what;
    }
    int count() const { return count_; }
    const std::string& first() const { return first_; }

  private:
    std::mutex lock_;
    int count_ = 0;
    std::string first_;
};

std::string orNull(const char* text) {
    return text != nullptr ? text : "(null)";
}

// The calls of a short thread, each filling part of the thread's block: the
// DOI and keyword answers, a record's full name, the keyword and DOI lists,
// the sensor's product list, a miss's explanation and, last, a fault kept in
// return mode. The thread starts with nothing kept.
void shortThreadCalls(Failures& failures) {
    if (kesinfoLastFault() != nullptr || kesinfoLastFaultKind() != KESINFO_KEPT_NONE)
        failures.add("a new thread starts with a kept fault: " + orNull(kesinfoLastFault()));
    if (orNull(getDOI("Aqua", "MODIS", "L2", "OC", "2022")) != kDoi)
        failures.add("getDOI");
    const char* keywords = getGCMDKeywords("OC");
    if (keywords == nullptr || std::string(keywords).find("OCEAN COLOR") == std::string::npos)
        failures.add("getGCMDKeywords: " + orNull(keywords));
    productInfo_str* info = allocateProductInfo();
    if (findProductInfo("chl_ocx", 7, info) != 1 || orNull(getProductNameFull(info)) != "chl_ocx")
        failures.add("getProductNameFull");
    freeProductInfo(info);
    if (kesinfoKeywordCount("OC") < 2 || kesinfoKeyword(0) == nullptr)
        failures.add("the keyword list");
    if (kesinfoDoiDataSetCount() < 1 || kesinfoDoiDataSet(0, KESINFO_DOI_ANSWER) == nullptr)
        failures.add("the DOI data sets");
    if (rdsensorinfo(99, 0, "Nbands", nullptr) != -1 || kesinfoLastFault() == nullptr ||
        kesinfoLastFaultKind() != KESINFO_KEPT_FAULT)
        failures.add("the fault of an unknown sensor is not kept");
}

class ThreadChurn : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("KESDATAROOT", KESINFO_SOURCE_DIR "/data", 1);
        want_verbose = 0;
        previousMode_ = kesinfoSetFaultMode(KESINFO_FAULT_RETURN);
        // This thread's own block, made before the counts are taken.
        kesinfoClearFault();
        getDOI("Aqua", "MODIS", "L2", "OC", "2022");
    }
    void TearDown() override {
        kesinfoSetDataRoot(nullptr);
        kesinfoSetFaultMode(previousMode_);
        kesinfoClearFault();
    }

  private:
    int previousMode_ = KESINFO_FAULT_EXIT;
};

// 20,000 short threads, a few alive at a time: the blocks allocated meanwhile
// number at most those alive at once (plus one for a block that the thread
// of an earlier test may still be giving back), never one per thread.
TEST_F(ThreadChurn, TheBlocksNumberAtMostTheThreadsAliveAtOnce) {
    constexpr int kThreads = 20000;
    for (int alive : {1, 4}) {
        Failures failures;
        const std::size_t before = kesinfo::threadBlocksMade();
        for (int started = 0; started < kThreads / 2; started += alive) {
            std::vector<std::thread> threads;
            for (int i = 0; i < alive; ++i)
                threads.emplace_back(shortThreadCalls, std::ref(failures));
            for (std::thread& thread : threads)
                thread.join();
        }
        EXPECT_EQ(failures.count(), 0) << alive << " alive: " << failures.first();
        EXPECT_LE(kesinfo::threadBlocksMade() - before, static_cast<std::size_t>(alive) + 1)
            << alive << " alive at once";
    }
}

// The block that a thread gives back, taken by the next thread: each thing
// the first thread kept or was handed is gone for the second, as in a new
// block. The first leaves a kept fault, an open failure and every list; the
// second takes the block (as a test driving an internal step does), sees it
// is the same block, and reads each of them back.
TEST_F(ThreadChurn, ARecycledBlockStartsAsANewOne) {
    TempDataRoot empty;
    empty.write("common/readme", "no tables\n");
    const kesinfo::ThreadState* first = nullptr;
    Failures failures;
    std::thread([&] {
        shortThreadCalls(failures);
        int count = 0;
        if (kesinfoKeywordSuiteCount() < 1 || kesinfoSensorProducts(7) < 1 ||
            kesinfoNearMiss("Rrs_444", 7, &count) < 0 || count < 1 ||
            kesinfoDoiMissStep("nowhere", "modis", "l2", "oc", "2022") < 0 ||
            kesinfoDoiMissNameCount() < 1)
            failures.add("the lists the first thread fills");
        char path[512];
        if (kesinfoSetDataRoot(empty.path().c_str()) != 0 ||
            getDOI("Aqua", "MODIS", "L2", "OC", "2022") != nullptr ||
            kesinfoLastOpenError(path, sizeof path) != ENOENT || kesinfoLastFault() == nullptr)
            failures.add("the first thread's last call leaves no fault and open failure");
        first = kesinfo::ownThreadState();
    }).join();
    ASSERT_EQ(failures.count(), 0) << failures.first();
    ASSERT_EQ(kesinfoSetDataRoot(nullptr), 0);

    std::thread([&] {
        const kesinfo::ThreadState& taken = kesinfo::threadState();
        EXPECT_EQ(&taken, first) << "the block given back is taken first";
        EXPECT_EQ(taken.depth, 0);
        EXPECT_FALSE(taken.holdingLock);
        EXPECT_EQ(kesinfoLastFault(), nullptr);
        EXPECT_EQ(kesinfoLastFaultKind(), KESINFO_KEPT_NONE);
        char path[512] = "unset";
        EXPECT_EQ(kesinfoLastOpenError(path, sizeof path), 0);
        EXPECT_STREQ(path, "");
        EXPECT_EQ(taken.results.doi, "");
        EXPECT_EQ(taken.results.keywords, "");
        EXPECT_STREQ(taken.results.productNameFull, "");
        // Item 0 of each list a thread reads item by item: none yet.
        struct ListItem {
            const char* what;
            const char* (*item)();
        };
        const ListItem items[] = {
            {"keyword", [] { return kesinfoKeyword(0); }},
            {"keyword suite", [] { return kesinfoKeywordSuite(0); }},
            {"DOI data set", [] { return kesinfoDoiDataSet(0, KESINFO_DOI_ANSWER); }},
            {"DOI miss key", [] { return kesinfoDoiMissKey(0); }},
            {"DOI miss name", [] { return kesinfoDoiMissName(0); }},
            {"sensor product", [] { return kesinfoSensorProduct(0, nullptr, nullptr); }},
            {"near miss item", [] { return kesinfoNearMissItem(0); }},
        };
        for (const ListItem& list : items)
            EXPECT_EQ(list.item(), nullptr) << list.what << ": " << orNull(list.item());
        EXPECT_EQ(kesinfoDoiMissNameCount(), 0);
    }).join();
}

// A destructor of a key that the program created after the library's runs
// after the library took the block back, and calls the library: the thread
// takes a block again (the one it gave back) and answers, and that block comes
// back in the next round of the thread's key destructors.
TEST_F(ThreadChurn, AKeyDestructorThatCallsAfterTheBlockWentBackAnswers) {
    static std::atomic<int> answered{0};
    pthread_key_t key;
    ASSERT_EQ(pthread_key_create(&key,
                                 [](void*) {
                                     if (orNull(getDOI("Aqua", "MODIS", "L2", "OC", "2022")) ==
                                         kDoi)
                                         ++answered;
                                 }),
              0);
    constexpr int kThreads = 200;
    answered = 0;
    const std::size_t before = kesinfo::threadBlocksMade();
    for (int i = 0; i < kThreads; ++i)
        std::thread([key] {
            getDOI("Aqua", "MODIS", "L2", "OC", "2022"); // the block, before the key's value
            pthread_setspecific(key, &answered);
        }).join();
    EXPECT_EQ(answered.load(), kThreads);
    EXPECT_LE(kesinfo::threadBlocksMade() - before, 2u);
    pthread_key_delete(key);
}

} // namespace
