// The product record: cleared values, printing, copies and the full name.
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "child_process.h"
#include "kesinfo.h"
#include "kesinfo_catalogue.hpp"

namespace {

// The record is printed in a child process and its captured standard output is returned. The
// child's exit status and error output are dropped here, so a child that dies while printing shows
// up only as text that differs from what the caller expects.
std::string printed(const char* nameFull, const productInfo_str* info) {
    return runInChild([&] { printProductInfo(nameFull, info); }).out;
}

// Replaces a string field with its own heap copy, or with null. The field must hold null or a
// block that free accepts, and text must not point into that block, because the old string is
// released before the new one is copied.
void setString(char** field, const char* text) {
    std::free(*field);
    *field = text != nullptr ? strdup(text) : nullptr;
}

// Caller storage has no free operation of its own: release its strings here.
void releaseStrings(productInfo_str* info) {
// Expands to one free for each string field the list names; the cleared value is ignored. The
// pointers are left dangling, so the record must be initialised again before any other use.
// stringFields defines the same macro with another body, which relies on the list undefining it
// after use.
#define KESINFO_STRING_FIELD(name, cleared) std::free(info->name);
#include "productFields.def"
}

// The first line echoes the name given to printProductInfo, so comparisons with this text must
// print under "x". It also tells null fields, shown as (null), from empty ones such as
// algorithmName, which show nothing after the equals sign.
const char* const clearedPrint = "fullProductName=x\n"
                                 "description=no description\n"
                                 "units=unspecified\n"
                                 "palette=default\n"
                                 "paramDesignator=none\n"
                                 "paramWaveMin=-1\n"
                                 "paramWaveMax=-1\n"
                                 "standardName=(null)\n"
                                 "category=Miscellaneous\n"
                                 "dataType=float\n"
                                 "prefix=(null)\n"
                                 "suffix=(null)\n"
                                 "algorithmName=\n"
                                 "productName=\n"
                                 "cat_ix=-1\n"
                                 "prod_ix=-1\n"
                                 "rank=2\n"
                                 "fillValue=-32767\n"
                                 "validMin=0\n"
                                 "validMax=0\n"
                                 "displayScale=linear\n"
                                 "displayMin=0\n"
                                 "displayMax=0\n"
                                 "scaleFactor=1\n"
                                 "addOffset=0\n"
                                 "reference=(null)\n"
                                 "comment=(null)\n"
                                 "titleFormat=no format string\n";

} // namespace

TEST(Record, AllocatedRecordPrintsTheClearedValues) {
    productInfo_str* info = allocateProductInfo();
    EXPECT_EQ(printed("x", info), clearedPrint);
    ASSERT_NE(info->algorithmName, nullptr);
    ASSERT_NE(info->productName, nullptr);
    // Both names are empty texts, yet each needs a block of its own: fields are released one by
    // one, so a shared block would be freed twice.
    EXPECT_NE(info->algorithmName, info->productName);
    freeProductInfo(info);
}

TEST(Record, InitOnGarbageStorageYieldsTheClearedRecord) {
    productInfo_str info;
    // Every pointer in the record is now a non-null garbage value, so an initProductInfo that
    // released or read old fields would probably crash. clearProductInfo is the opposite case: it
    // releases what it finds and needs an initialised record.
    std::memset(&info, 0xA5, sizeof info);
    initProductInfo(&info);
    EXPECT_EQ(printed("x", &info), clearedPrint);
    clearProductInfo(&info); // twice in a row: the first defaults are released
    EXPECT_EQ(printed("x", &info), clearedPrint);
    releaseStrings(&info);
}

TEST(Record, NumbersPrintInShortestGeneralNotation) {
    productInfo_str* info = allocateProductInfo();
    // Six significant digits are kept, so 4294967295 prints as 4.29497e+09 and 123456789 as
    // 1.23457e+08. Printed values are therefore not exact and cannot be read back as the same
    // number.
    info->fillValue = 4294967295.0;
    info->validMax = 0.5;
    info->scaleFactor = 1e-7;
    info->displayMin = 123456789.0;
    std::string out = printed("y", info);
    EXPECT_NE(out.find("fillValue=4.29497e+09\n"), std::string::npos);
    EXPECT_NE(out.find("validMax=0.5\n"), std::string::npos);
    EXPECT_NE(out.find("scaleFactor=1e-07\n"), std::string::npos);
    EXPECT_NE(out.find("displayMin=1.23457e+08\n"), std::string::npos);
    freeProductInfo(info);
}

TEST(Record, CopyIsDeepAndKeepsNullFieldsNull) {
    productInfo_str* src = allocateProductInfo();
    productInfo_str* dest = allocateProductInfo();
    // These three fields are null in the source, so the copy has to drop the old texts instead of
    // skipping fields that have nothing to copy.
    setString(&dest->standardName, "old standard");
    setString(&dest->reference, "old reference");
    setString(&dest->comment, "old comment");
    setString(&dest->description, ""); // empty strings are released like any other
    setString(&src->prefix, "chl");
    setString(&src->suffix, "_oc3");
    src->prod_ix = 7;
    src->fillValue = 255;
    copyProductInfo(dest, src);
    EXPECT_EQ(dest->standardName, nullptr);
    EXPECT_EQ(dest->reference, nullptr);
    EXPECT_EQ(dest->comment, nullptr);
    EXPECT_STREQ(dest->prefix, "chl");
    EXPECT_NE(dest->prefix, src->prefix);
    EXPECT_NE(dest->description, src->description);
    EXPECT_EQ(dest->prod_ix, 7);
    EXPECT_EQ(dest->fillValue, 255);
    // Comparing the two printouts covers the printed fields that have no check of their own above.
    EXPECT_EQ(printed("z", dest), printed("z", src));
    freeProductInfo(src);
    freeProductInfo(dest);
}

TEST(Record, HeaderCopyTouchesOnlyItsFourFields) {
    productInfo_str* src = allocateProductInfo();
    productInfo_str* dest = allocateProductInfo();
    setString(&src->productName, "abc");
    setString(&src->paramDesignator, "wave");
    src->paramWaveMin = 400;
    src->paramWaveMax = 725;
    setString(&src->description, "source description");
    src->prod_ix = 443;
    setString(&dest->description, "kept");
    dest->prod_ix = 12;
    // Only productName, paramDesignator and the two wave limits may change. The source's
    // description and prod_ix differ from the destination's, so a copy that took too much would
    // show.
    copyProductInfoHeader(dest, src);
    EXPECT_STREQ(dest->productName, "abc");
    EXPECT_STREQ(dest->paramDesignator, "wave");
    EXPECT_EQ(dest->paramWaveMin, 400);
    EXPECT_EQ(dest->paramWaveMax, 725);
    EXPECT_STREQ(dest->description, "kept");
    EXPECT_EQ(dest->prod_ix, 12);
    EXPECT_EQ(dest->prefix, nullptr);
    freeProductInfo(src);
    freeProductInfo(dest);
}

// The number goes between prefix and suffix unless the designator is exactly "none": "Rrs_", 5 and
// "_x" give "Rrs_5_x", while "chl" and "_oc3" ignore 443. The match is case-sensitive, so "None"
// with 2 gives "abc2". A negative index is written as it stands, and a null prefix or suffix
// counts as empty.
TEST(Record, FullNameComposition) {
    struct Case {
        const char* prefix;
        const char* suffix;
        const char* designator;
        int prodIx;
        const char* full;
    } cases[] = {
        {"chl", "_oc3", "none", 443, "chl_oc3"}, {"abc_", "", "wave", 443, "abc_443"},
        {"abc_", "", "wave", -1, "abc_-1"},      {"Rrs_", "_x", "band", 5, "Rrs_5_x"},
        {"abc", "", "None", 2, "abc2"},          {nullptr, nullptr, "none", 0, ""},
        {nullptr, "_s", "int", 3, "3_s"},
    };
    productInfo_str* info = allocateProductInfo();
    for (const Case& c : cases) {
        setString(&info->prefix, c.prefix);
        setString(&info->suffix, c.suffix);
        setString(&info->paramDesignator, c.designator);
        info->prod_ix = c.prodIx;
        EXPECT_STREQ(getProductNameFull(info), c.full);
    }
    freeProductInfo(info);
}

TEST(Record, FullNameSharesOneBufferAndIsCutAt511Bytes) {
    productInfo_str* a = allocateProductInfo();
    productInfo_str* b = allocateProductInfo();
    setString(&a->prefix, "first");
    setString(&a->suffix, "");
    setString(&b->prefix, std::string(600, 'p').c_str());
    setString(&b->suffix, std::string(600, 's').c_str());
    char* first = getProductNameFull(a);
    EXPECT_STREQ(first, "first");
    // This call overwrites the text that first points to, so a caller who needs a name beyond the
    // next call must copy it. The 600-byte prefix alone exceeds the limit, so the result is 511
    // times 'p' and nothing of the suffix.
    char* second = getProductNameFull(b);
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::strlen(second), 511u);
    EXPECT_EQ(std::string(second), std::string(511, 'p'));
    freeProductInfo(a);
    freeProductInfo(b);
}

namespace {

// The string fields of a record, in record order.
std::vector<char**> stringFields(productInfo_str* info) {
    // Gives the addresses of the fields, not their texts, so that setString can replace them. The
    // order comes from one list, so the same index means the same field in any two records.
    return {
#define KESINFO_STRING_FIELD(name, cleared) &info->name,
#include "productFields.def"
    };
}

// Copies and clears that reuse the destination's blocks give what fresh
// copies give: the same texts, null where the source is null, and blocks that
// no other field or record shares. Random texts of random lengths make the
// blocks sometimes large enough and sometimes not.
TEST(Record, CopyAndClearReusingBlocksEqualFreshCopies) {
    // The fixed seed lets a failing round be repeated with the same build.
    std::mt19937 random(77);
    auto randomText = [&]() -> std::string {
        return std::string(std::uniform_int_distribution<std::size_t>(0, 40)(random),
                           static_cast<char>('a' + random() % 26));
    };
    productInfo_str* records[3] = {allocateProductInfo(), allocateProductInfo(),
                                   allocateProductInfo()};
    for (int round = 0; round < 2000; ++round) {
        productInfo_str* source = records[random() % 3];
        productInfo_str* dest = records[random() % 3];
        if (random() % 5 == 0) {
            clearProductInfo(dest);
            productInfo_str* cleared = allocateProductInfo();
            std::vector<char**> got = stringFields(dest), want = stringFields(cleared);
            // Null is turned into the text "(null)" so that it can be compared and stays distinct
            // from an empty string.
            for (std::size_t i = 0; i < got.size(); ++i)
                EXPECT_EQ(*got[i] == nullptr ? std::string("(null)") : *got[i],
                          *want[i] == nullptr ? std::string("(null)") : *want[i]);
            freeProductInfo(cleared);
            continue;
        }
        if (source == dest)
            continue;
        // About a quarter of the source's fields change each round, and a fifth of those become
        // null. setString allocates just enough for the new text, so later copies meet blocks both
        // too small and large enough.
        for (char** field : stringFields(source))
            if (random() % 4 == 0)
                setString(field, random() % 5 == 0 ? nullptr : randomText().c_str());
        source->rank = static_cast<int>(random() % 100);
        // The plain copy: a fresh block for every text.
        std::vector<std::string> expected;
        // The expected texts are copied out before the call, so they do not depend on what
        // copyProductInfo does to either record's blocks.
        for (char** field : stringFields(source))
            expected.push_back(*field == nullptr ? "(null)" : *field);
        copyProductInfo(dest, source);
        std::vector<char**> got = stringFields(dest);
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(*got[i] == nullptr ? std::string("(null)") : *got[i], expected[i]);
        EXPECT_EQ(dest->rank, source->rank);
        // The set is rebuilt after each copy because a freed address may rightly come back in
        // another field. All three records are searched, and a failed insert means two live fields
        // hold the same block, which would be freed twice at the end.
        std::set<const char*> blocks;
        for (productInfo_str* record : records)
            for (char** field : stringFields(record)) {
                if (*field != nullptr) {
                    EXPECT_TRUE(blocks.insert(*field).second) << "a block is shared";
                }
            }
    }
    for (productInfo_str* record : records)
        freeProductInfo(record);
}

TEST(Record, CopyKeepsABlockThatIsLargeEnough) {
    productInfo_str* source = allocateProductInfo();
    productInfo_str* dest = allocateProductInfo();
    setString(&dest->description, "a long description");
    setString(&dest->units, "u");
    setString(&source->description, "short");
    setString(&source->units, "longer units");
    // The old description takes 19 bytes and "short" needs 6, so the address must stay the same.
    // The units field goes the other way: "u" has a 2-byte block and "longer units" needs 13, so
    // the text must arrive whole in a larger block that is not the source's.
    char* description = dest->description;
    copyProductInfo(dest, source);
    EXPECT_EQ(dest->description, description);
    EXPECT_STREQ(dest->description, "short");
    EXPECT_STREQ(dest->units, "longer units");
    EXPECT_NE(dest->units, source->units);
    freeProductInfo(source);
    freeProductInfo(dest);
}

} // namespace
