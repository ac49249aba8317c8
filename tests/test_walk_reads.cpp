// The walk against fresh reads: every entry that a walk delivers equals a full
// read of that entry made with every entry-read cache forgotten, field by
// field; and a lookup of a fixed entry's name from an unloaded catalogue
// gives that entry's record too. The catalogues are generated at random
// (fixed seeds) from the element tables, so that an element added to
// catalogueElements.def is generated, and checked, here at once.
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "catalogueIndex.h"
#include "catalogueTables.h"
#include "catalogue_fixtures.h"
#include "entryRules.h"
#include "kesinfo.h"
#include "kesinfo_catalogue.hpp"
#include "kesinfo_internal.h"

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

std::string text(const char* value) {
    return value != nullptr ? "\"" + std::string(value) + "\"" : "(null)";
}

std::string number(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

// Every field of a record, in record order, numbers written exactly.
Fields fieldsOf(const productInfo_str* r) {
    Fields fields;
#define KESINFO_STRING_FIELD(name, cleared) fields.emplace_back(#name, text(r->name));
#define KESINFO_INT_FIELD(name, cleared) fields.emplace_back(#name, std::to_string(r->name));
#define KESINFO_DOUBLE_FIELD(name, cleared) fields.emplace_back(#name, number(r->name));
#include "productFields.def"
    return fields;
}

// How a generated catalogue looks: its size, and how often the optional
// children appear.
struct Shape {
    const char* label;
    int products;
    int maxAlgorithms;
    int optionalPercent; // each optional child of an element
    int repeatPercent;   // a second child of a name read once
};

constexpr Shape kShapes[] = {
    {"sparse", 12, 4, 25, 5},
    {"dense", 8, 6, 80, 20},
    {"many algorithms", 3, 16, 50, 10},
};

class Generator {
  public:
    Generator(unsigned seed, const Shape& shape) : random_(seed), shape_(shape) {}

    std::string catalogue() {
        std::string xml = "<?xml version=\"1.0\"?>\n<products>\n";
        for (int p = 0; p < shape_.products; ++p)
            xml += product();
        return xml + "</products>\n";
    }

  private:
    bool chance(int percent) { return static_cast<int>(random_() % 100) < percent; }

    template <std::size_t N> const char* pick(const char* const (&values)[N]) {
        return values[random_() % N];
    }

    // Words that repeat between entries, so that a value carried over from
    // the entry before is as likely as not to differ from the right one.
    std::string word() {
        static const char* const words[] = {"float", "byte",   "ubyte", "ushort", "uint",
                                            "short", "linear", "log",   "m^-1",   "Test"};
        std::string w = pick(words);
        if (chance(50))
            w += std::to_string(random_() % 50);
        if (chance(15))
            w = "  " + w + " \n";
        return w;
    }

    std::string valueOf(kesinfo::ChildKind kind) {
        using kesinfo::ChildKind;
        static const char* const decimals[] = {"0",  "1.5",  "-2",     "255",   "1e3",
                                               " 7", "0.25", "-32767", "65535", "3"};
        static const char* const designators[] = {"none",    "band", "int",  "uv",
                                                  "visible", "nir",  "swir", "emissive"};
        static const char* const templates[] = {"plain",       "%d nm", "at %d, 100%%",
                                                " spaced %d ", "%s %i", "no%"};
        switch (kind) {
        case ChildKind::Text:
            return word();
        case ChildKind::Decimal:
            return pick(decimals);
        case ChildKind::Integer:
            return std::to_string(static_cast<int>(random_() % 23) - 2);
        case ChildKind::Designator:
            return pick(designators);
        case ChildKind::Template:
            return pick(templates) + std::to_string(random_() % 9);
        case ChildKind::Range:
        case ChildKind::Algorithm:
            break;
        }
        return "";
    }

    std::string element(const char* name, const std::string& value) {
        return std::string("<") + name + ">" + value + "</" + name + ">";
    }

    std::string range() {
        std::string attributes;
        switch (random_() % 4) {
        case 0:
            attributes = " min=\"400\" max=\"700\"";
            break;
        case 1:
            attributes = " min=\"-5\" max=\"5\"";
            break;
        case 2:
            attributes = " min=\"0\"";
            break;
        default:
            break;
        }
        return "<range" + attributes + ">" + children(kesinfo::kRangeChildren) + "</range>";
    }

    // The children of an element as the table lists them, each as often as
    // its occurrence allows, in an order of their own.
    template <std::size_t N> std::string children(const kesinfo::CatalogueChild (&table)[N]) {
        using kesinfo::ChildKind;
        using kesinfo::ChildOccurs;
        std::vector<std::string> parts;
        for (const kesinfo::CatalogueChild& child : table) {
            if (child.kind == ChildKind::Algorithm)
                continue;
            int count = 0;
            switch (child.occurs) {
            case ChildOccurs::Required:
                count = chance(shape_.repeatPercent) ? 2 : 1;
                break;
            case ChildOccurs::Optional:
                count = chance(shape_.optionalPercent) ? (chance(shape_.repeatPercent) ? 2 : 1) : 0;
                break;
            case ChildOccurs::Many:
                count = chance(shape_.optionalPercent) ? static_cast<int>(random_() % 3) + 1 : 0;
                break;
            }
            for (int i = 0; i < count; ++i)
                parts.push_back(child.kind == ChildKind::Range
                                    ? range()
                                    : element(child.name, valueOf(child.kind)));
        }
        std::shuffle(parts.begin(), parts.end(), random_);
        std::string joined;
        for (const std::string& part : parts)
            joined += part;
        return joined;
    }

    std::string product() {
        static const char* const names[] = {"chl", "Kd", "aot", " rrs ", "par"};
        std::string xml = std::string("<product name=\"") + pick(names) + "\">" +
                          children(kesinfo::kProductChildren);
        int algorithms = static_cast<int>(random_() % shape_.maxAlgorithms) + 1;
        for (int a = 0; a < algorithms; ++a) {
            std::string name;
            switch (random_() % 4) {
            case 0:
                name = "";
                break;
            case 1:
                name = " name=\"\"";
                break;
            default:
                name = " name=\"" + word() + "\"";
                break;
            }
            xml +=
                "<algorithm" + name + ">" + children(kesinfo::kAlgorithmChildren) + "</algorithm>";
        }
        return xml + "</product>\n";
    }

    std::mt19937 random_;
    Shape shape_;
};

class WalkReads : public CatalogueRootTest {
  protected:
    void SetUp() override { kesinfo::resetCatalogueState(); }
    void TearDown() override { kesinfo::resetCatalogueState(); }
};

// The walk's records, in order.
std::vector<Fields> walk() {
    std::vector<Fields> entries;
    Record record;
    getFirstProductInfo(record.info);
    entries.push_back(fieldsOf(record.info));
    while (getNextProductInfo(record.info))
        entries.push_back(fieldsOf(record.info));
    return entries;
}

// The reference: entry `number` read fully after forgetting every read, the
// cursor moved there by header reads alone.
Fields freshRead(std::size_t number) {
    kesinfo::forgetEntryReads();
    findFirstAlgorithmHeader();
    for (std::size_t i = 0; i < number; ++i)
        findNextAlgorithmHeader();
    kesinfo::forgetEntryReads();
    readProduct(-1);
    readAlgorithm(-1);
    return fieldsOf(kesinfo::catalogueState().algorithmRecord);
}

std::string valueOf(const Fields& fields, const char* name) {
    for (const auto& [key, value] : fields)
        if (key == name)
            return value;
    return "";
}

// The field's text without the quotes that fieldsOf adds.
std::string unquoted(const std::string& value) {
    return value.size() >= 2 && value.front() == '"' ? value.substr(1, value.size() - 2) : value;
}

// The first entry that `name` denotes with no sensor (so that no wave entry
// does), as the entry rules say; -1 when none does.
int firstDenoting(const std::vector<Fields>& entries, const std::string& name, int* value) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Fields& e = entries[i];
        kesinfo::NameMatch match = kesinfo::matchName(
            name.c_str(), unquoted(valueOf(e, "prefix")).c_str(),
            unquoted(valueOf(e, "suffix")).c_str(),
            kesinfo::kindOf(unquoted(valueOf(e, "paramDesignator")).c_str()),
            std::stoi(valueOf(e, "paramWaveMin")), std::stoi(valueOf(e, "paramWaveMax")), value);
        if (match == kesinfo::NameMatch::yes)
            return static_cast<int>(i);
    }
    return -1;
}

TEST_F(WalkReads, EveryEntryEqualsItsFreshReadAndItsLookup) {
    int lookups = 0;
    for (const Shape& shape : kShapes) {
        for (unsigned seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE(std::string(shape.label) + ", seed " + std::to_string(seed));
            kesinfo::resetCatalogueState();
            install(Generator(seed, shape).catalogue());
            std::vector<Fields> walked = walk();
            ASSERT_GE(walked.size(), static_cast<std::size_t>(shape.products));
            for (std::size_t n = 0; n < walked.size(); ++n) {
                Fields fresh = freshRead(n);
                for (std::size_t f = 0; f < fresh.size(); ++f)
                    ASSERT_EQ(walked[n][f], fresh[f])
                        << "entry " << n << ", field " << fresh[f].first;
            }
            // A lookup from an unloaded catalogue, of each fixed entry's name.
            for (std::size_t n = 0; n < walked.size(); ++n) {
                if (unquoted(valueOf(walked[n], "paramDesignator")) != "none")
                    continue;
                std::string name =
                    unquoted(valueOf(walked[n], "prefix")) + unquoted(valueOf(walked[n], "suffix"));
                int value = -1;
                int expected = firstDenoting(walked, name, &value);
                ASSERT_GE(expected, 0) << name;
                if (value != -1)
                    continue; // a parameterised entry before it answers, with its value
                kesinfo::resetCatalogueState();
                Record found;
                ASSERT_EQ(findProductInfo(name.c_str(), -1, found.info), 1) << name;
                EXPECT_EQ(fieldsOf(found.info), walked[static_cast<std::size_t>(expected)])
                    << "lookup of " << name;
                ++lookups;
            }
        }
    }
    EXPECT_GT(lookups, 100);
}

} // namespace
