// The entry readers: what a product element and one of its algorithm
// elements give, merged into the catalogue's scratch records, and every cache
// that spares a walk reading the same thing twice. The caches live in one
// struct with one forget(), and what an algorithm replaces of its product's
// record is derived from catalogueElements.def, so that a new element cannot
// be read by one path and forgotten by another.
#include "entryReaders.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string_view>

#include "boundary.h"
#include "catalogueIndex.h"
#include "catalogueState.h"
#include "catalogueTables.h"
#include "descriptionTemplate.h"
#include "entryRules.h"
#include "kesinfo.h"
#include "kesinfo_internal.h"
#include "productRecord.h"

using kesinfo::fault;
using namespace kesinfo::catalogue;

namespace steps = kesinfo::steps;

namespace {

constexpr double unsetFillValue = -32767;

struct FreeDeleter {
    void operator()(char* text) const { std::free(text); }
};
// A string that is released even when a fault unwinds (the fuzzers' hook throws).
using OwnedText = std::unique_ptr<char, FreeDeleter>;

// Releases *field and stores `text`, which the field now owns.
void store(char** field, char* text) {
    std::free(*field);
    *field = text;
}

// The header readers run for every entry that a walk or lookup passes;
// reusing the fields' blocks spares each entry several allocations.
char* reserve(char** field, std::size_t length) {
    char* block = *field;
    if (block != nullptr && std::strlen(block) >= length) {
        block[length] = '\0';
        return block;
    }
    return kesinfo::reserveText(field, length);
}

} // namespace

void kesinfo::catalogue::storeCopy(char** field, const char* text) {
    if (*field != nullptr && std::strcmp(*field, text) == 0)
        return;
    std::size_t length = std::strlen(text);
    std::memmove(reserve(field, length), text, length);
}

namespace {

// Stores `text` trimmed as trimBlanks trims it, and gives its length; most
// catalogue texts have no white space at their ends, and those skip the
// trimming pass.
std::size_t storeTrimmed(char** field, const char* text) {
    std::size_t length = std::strlen(text);
    char* copy = reserve(field, length);
    std::memmove(copy, text, length);
    if (length > 0 && (kesinfo::isCSpace(copy[0]) || kesinfo::isCSpace(copy[length - 1])))
        return std::strlen(kesinfo::trimInPlace(copy));
    return length;
}

// Stores `first` followed by `second`, composed at its full length: a name of
// any length gives its whole default prefix or suffix, and no fixed buffer can
// be overrun.
void storeJoined(char** field, const char* first, std::size_t firstLength, const char* second,
                 std::size_t secondLength) {
    char* text = reserve(field, firstLength + secondLength);
    std::memmove(text, first, firstLength);
    std::memmove(text + firstLength, second, secondLength);
}

// storeJoined for a field that mostly holds the text already, as the default
// prefix does for every algorithm of a product after the first.
void storeJoinedUnlessHeld(char** field, const kesinfo::TextPiece (&pieces)[2]) {
    const char* held = *field;
    // strncmp stops at the end of a shorter held text, so each step knows that
    // the field holds the characters that the next one reads.
    if (held != nullptr && std::strncmp(held, pieces[0].text, pieces[0].length) == 0 &&
        std::strncmp(held + pieces[0].length, pieces[1].text, pieces[1].length) == 0 &&
        held[pieces[0].length + pieces[1].length] == '\0')
        return;
    storeJoined(field, pieces[0].text, pieces[0].length, pieces[1].text, pieces[1].length);
}

// storeCopy for a field that mostly holds another text: copied without
// comparing first.
void storeOther(char** field, const char* text) {
    std::size_t length = std::strlen(text);
    std::memmove(reserve(field, length), text, length);
}

bool isNone(const char* designator) {
    return designator[0] == 'n' && std::strcmp(designator, "none") == 0;
}

// For each first character, the names of a child table that begin with it,
// as a mask over the table: a child's name is compared with those alone.
struct FirstCharacters {
    unsigned names[128];
};

constexpr FirstCharacters firstCharactersOf(const kesinfo::CatalogueChild* table,
                                            std::size_t count) {
    FirstCharacters first{};
    for (std::size_t i = 0; i < count; ++i)
        first.names[static_cast<unsigned char>(table[i].name[0]) & 127u] |= 1u << i;
    return first;
}

// The first child of each of the first `count` names of `table`, found in one
// pass over the element's children: the nodes that child(name) would find one
// by one.
void findChildren(pugi::xml_node element, const kesinfo::CatalogueChild* table,
                  const FirstCharacters& first, std::size_t count, pugi::xml_node* found) {
    // At most 16 names: which are found is kept in a mask.
    unsigned missing = (1u << count) - 1;
    for (pugi::xml_node child = element.first_child(); present(child) && missing != 0;
         child = child.next_sibling()) {
        const char* name = child.name();
        auto c = static_cast<unsigned char>(name[0]);
        unsigned candidates = c < 128 ? first.names[c] & missing : 0u;
        while (candidates != 0) {
            unsigned i = static_cast<unsigned>(__builtin_ctz(candidates));
            candidates &= candidates - 1;
            // The first characters are equal, and not NUL; every name has two
            // characters at least.
            const char* wanted = table[i].name;
            if (name[1] == wanted[1] && std::strcmp(name + 1, wanted + 1) == 0) {
                found[i] = child;
                missing &= ~(1u << i);
                break;
            }
        }
    }
}

// Sets the text field from `child`, when present.
void readText(char** field, pugi::xml_node child) {
    if (present(child))
        storeTrimmed(field, child.child_value());
}

void readDecimal(double* field, pugi::xml_node child) {
    if (present(child))
        *field = kesinfo::decimalOf(child.child_value());
}

// readParamDesignator from the first paramDesignator child on, so that the
// algorithm header, which finds that child in its one pass over the children,
// need not search for it again.
void applyParamDesignators(productInfo_str* info, pugi::xml_node first) {
    if (!present(first))
        return;
    kesinfo::DesignatorReading reading;
    kesinfo::DesignatorStep step = kesinfo::DesignatorStep::more;
    for (pugi::xml_node node = first; present(node) && step == kesinfo::DesignatorStep::more;
         node = node.next_sibling("paramDesignator")) {
        OwnedText value(kesinfo::trimmedCopy(node.child_value()));
        step = kesinfo::readDesignator(value.get(), &reading);
        if (step == kesinfo::DesignatorStep::illegal) {
            // The record holds what the values before gave, as it would had
            // they been stored one by one.
            storeCopy(&info->paramDesignator, reading.designator);
            info->paramWaveMin = reading.waveMin;
            info->paramWaveMax = reading.waveMax;
            faultIllegalDesignator(value.get());
        }
    }
    storeCopy(&info->paramDesignator, reading.designator);
    info->paramWaveMin = reading.waveMin;
    info->paramWaveMax = reading.waveMax;
}

// Sets dataType from a type element and applies the fill-value rule.
void readType(productInfo_str* info, pugi::xml_node type) {
    if (!present(type))
        return;
    storeTrimmed(&info->dataType, type.child_value());
    if (info->fillValue != unsetFillValue)
        return;
    static const struct {
        const char* type;
        double fillValue;
    } fillValues[] = {{"byte", -1}, {"ubyte", 255}, {"ushort", 65535}, {"uint", 4294967295.0}};
    for (const auto& entry : fillValues)
        if (std::strcmp(info->dataType, entry.type) == 0)
            info->fillValue = entry.fillValue;
}

// The children of a range, in the order they are applied.
constexpr std::size_t rangeChildCount = std::size(kesinfo::kRangeChildren);

constexpr FirstCharacters rangeFirst = firstCharactersOf(kesinfo::kRangeChildren, rangeChildCount);

void applyRange(productInfo_str* info, pugi::xml_node range) {
    pugi::xml_node found[rangeChildCount];
    findChildren(range, kesinfo::kRangeChildren, rangeFirst, rangeChildCount, found);
    double* const fields[rangeChildCount] = {&info->validMin,    &info->validMax,
                                             &info->displayMin,  &info->displayMax,
                                             &info->scaleFactor, &info->addOffset};
    for (std::size_t i = 0; i < rangeChildCount; ++i)
        readDecimal(fields[i], found[i]);
}

// readRange from the first range child on: the default ranges in order, then
// the first range whose bounds hold `wave`, found in the same pass.
void applyRanges(productInfo_str* info, pugi::xml_node first, int wave) {
    pugi::xml_node holding;
    for (pugi::xml_node range = first; present(range); range = range.next_sibling("range")) {
        pugi::xml_attribute min = range.attribute("min");
        pugi::xml_attribute max = range.attribute("max");
        if (!min && !max)
            applyRange(info, range);
        else if (!holding && min && max && min.as_int() <= wave && max.as_int() >= wave)
            holding = range;
    }
    if (holding)
        applyRange(info, holding);
}

// Indices into the product's and the algorithm's children as the element
// table lists them; the algorithm header's three come first.
enum ProductChild {
    pStandardName,
    pUnits,
    pPalette,
    pCategory,
    pDisplayScale,
    pType,
    pReference,
    pComment,
    pParamDesignator,
    pRange,
    pAlgorithm,
    productChildCount
};
enum AlgorithmChild {
    aPrefix,
    aSuffix,
    aParamDesignator,
    algorithmHeaderChildCount,
    aCatIx = algorithmHeaderChildCount,
    aRank,
    aUnits,
    aFillValue,
    aDescription,
    aProdIx,
    aReference,
    aComment,
    aType,
    aRange,
    algorithmChildCount
};

constexpr bool childAt(const kesinfo::CatalogueChild* table, std::size_t at,
                       std::string_view name) {
    return name == table[at].name;
}
static_assert(std::size(kesinfo::kProductChildren) == productChildCount &&
                  childAt(kesinfo::kProductChildren, pStandardName, "standardName") &&
                  childAt(kesinfo::kProductChildren, pUnits, "units") &&
                  childAt(kesinfo::kProductChildren, pPalette, "palette") &&
                  childAt(kesinfo::kProductChildren, pCategory, "category") &&
                  childAt(kesinfo::kProductChildren, pDisplayScale, "displayScale") &&
                  childAt(kesinfo::kProductChildren, pType, "type") &&
                  childAt(kesinfo::kProductChildren, pReference, "reference") &&
                  childAt(kesinfo::kProductChildren, pComment, "comment") &&
                  childAt(kesinfo::kProductChildren, pParamDesignator, "paramDesignator") &&
                  childAt(kesinfo::kProductChildren, pRange, "range"),
              "the product's indices follow catalogueElements.def");
static_assert(std::size(kesinfo::kAlgorithmChildren) == algorithmChildCount &&
                  childAt(kesinfo::kAlgorithmChildren, aPrefix, "prefix") &&
                  childAt(kesinfo::kAlgorithmChildren, aSuffix, "suffix") &&
                  childAt(kesinfo::kAlgorithmChildren, aParamDesignator, "paramDesignator") &&
                  childAt(kesinfo::kAlgorithmChildren, aCatIx, "cat_ix") &&
                  childAt(kesinfo::kAlgorithmChildren, aRank, "rank") &&
                  childAt(kesinfo::kAlgorithmChildren, aUnits, "units") &&
                  childAt(kesinfo::kAlgorithmChildren, aFillValue, "fillValue") &&
                  childAt(kesinfo::kAlgorithmChildren, aDescription, "description") &&
                  childAt(kesinfo::kAlgorithmChildren, aProdIx, "prod_ix") &&
                  childAt(kesinfo::kAlgorithmChildren, aReference, "reference") &&
                  childAt(kesinfo::kAlgorithmChildren, aComment, "comment") &&
                  childAt(kesinfo::kAlgorithmChildren, aType, "type") &&
                  childAt(kesinfo::kAlgorithmChildren, aRange, "range"),
              "the algorithm's indices follow catalogueElements.def");

// The required children missing from an element, in the order of the table:
// a product without units is reported as such even when it lacks a category.
const char* missingRequired(const kesinfo::CatalogueChild* table, std::size_t count,
                            const pugi::xml_node* found) {
    for (std::size_t i = 0; i < count; ++i)
        if (table[i].occurs == kesinfo::ChildOccurs::Required && !present(found[i]))
            return table[i].name;
    return nullptr;
}

static_assert(productChildCount <= 16 && algorithmChildCount <= 16 && rangeChildCount <= 16,
              "findChildren keeps at most 16 names in its mask");

constexpr FirstCharacters productFirst =
    firstCharactersOf(kesinfo::kProductChildren, productChildCount);
constexpr FirstCharacters algorithmFirst =
    firstCharactersOf(kesinfo::kAlgorithmChildren, algorithmChildCount);

// The children of the algorithm at the cursor, found in one pass for its
// header and the full read that follows it in a walk step: the first `found`
// names of the table. A lookup's header reads look for the header's names
// alone.
struct AlgorithmChildren {
    pugi::xml_node algorithm;
    std::size_t found = 0;
    pugi::xml_node nodes[algorithmChildCount];
};

// The children of the product at the cursor, found in one pass for its
// header, its first algorithm and its full read while a walk step moves the
// cursor; other moves search for the header's child alone.
struct ProductChildren {
    pugi::xml_node product;
    pugi::xml_node nodes[productChildCount];
};

// The product and parameter value whose full read the product record holds,
// while nothing else has written it: a walk reads each product fully once for
// all its algorithms, since a full read gives the same record every time.
struct ProductRead {
    pugi::xml_node product;
    int wave = 0;
};

// The algorithm whose header the algorithm record holds, and what the header
// was read from and gave: the product record's header then, and the window.
// A full read right after the header read of the same algorithm (a walk
// step) finds the header in place when the product's header is unchanged.
struct HeaderRead {
    pugi::xml_node algorithm;
    char productDesignator[8];
    int productWaveMin;
    int productWaveMax;
    int waveMin;
    int waveMax;
};

// Every cache of entry reads: what the readers know of the entries they read
// last, so as not to read them again. Nothing outside this struct remembers
// a read, and forget() forgets all of it at once.
struct EntryReads {
    AlgorithmChildren algorithmChildren;
    ProductChildren productChildren;
    ProductRead productRead;
    HeaderRead headerRead;
    // Whether the algorithm record holds the product record's texts, except
    // for the fields in algorithmOverrides, which the last algorithm read may
    // have replaced: the algorithms of one product then copy only those again.
    bool algorithmHoldsProduct = false;
    unsigned algorithmOverrides = 0;

    void forget() { *this = EntryReads(); }
};
EntryReads reads;

// How many of the algorithm's names a header read looks for: all of them
// while a walk step, which reads the entry fully next, moves the cursor.
std::size_t headerChildCount = algorithmHeaderChildCount;

// Whether the product whose header was read last has paramDesignator children.
bool lastProductDesignated = false;

const pugi::xml_node* childrenOfAlgorithm(std::size_t count) {
    AlgorithmChildren& children = reads.algorithmChildren;
    if (!present(children.algorithm) || !same(children.algorithm, algorithmNode) ||
        children.found < count) {
        // Emptied by copies of an empty handle, which cost no call into the
        // XML library as its constructor does.
        static const pugi::xml_node empty;
        for (pugi::xml_node& node : children.nodes)
            node = empty;
        findChildren(algorithmNode, kesinfo::kAlgorithmChildren, algorithmFirst, count,
                     children.nodes);
        children.algorithm = algorithmNode;
        children.found = count;
    }
    return children.nodes;
}

// The product's children when a walk step found them, or null.
const pugi::xml_node* foundChildrenOfProduct() {
    const ProductChildren& children = reads.productChildren;
    if (present(children.product) && same(children.product, productNode))
        return children.nodes;
    return nullptr;
}

const pugi::xml_node* childrenOfProduct() {
    if (const pugi::xml_node* nodes = foundChildrenOfProduct())
        return nodes;
    ProductChildren& children = reads.productChildren;
    static const pugi::xml_node empty;
    for (pugi::xml_node& node : children.nodes)
        node = empty;
    children.product = empty;
    findChildren(productNode, kesinfo::kProductChildren, productFirst, productChildCount,
                 children.nodes);
    children.product = productNode;
    return children.nodes;
}

// Which of the first `count` children are present, as a mask over the table.
unsigned presentAmong(const pugi::xml_node* nodes, std::size_t count) {
    unsigned mask = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (present(nodes[i]))
            mask |= 1u << i;
    return mask;
}

// The string fields that every full read of an algorithm sets after copying
// the product record into the algorithm record.
constexpr bool setByEveryAlgorithmRead(std::string_view field) {
    return field == "description" || field == "paramDesignator" || field == "prefix" ||
           field == "suffix" || field == "algorithmName" || field == "productName" ||
           field == "titleFormat";
}

// readAlgorithm's copy of the product record (copyProductInfo), except for
// the fields that it sets afterwards anyway: their blocks are kept for reuse.
// `setLater` names the fields that the algorithm read replaces after the copy
// whatever they hold; they are not copied.
void copyProductIntoAlgorithm(unsigned setLater) {
    unsigned copy = (reads.algorithmHoldsProduct ? reads.algorithmOverrides : ~0u) & ~setLater;
    reads.algorithmHoldsProduct = false;
#define KESINFO_STRING_FIELD(name, cleared)                                                        \
    if constexpr (!setByEveryAlgorithmRead(#name)) {                                               \
        if ((copy & kesinfo::bitOf(kesinfo::recordString_##name)) == 0) {                          \
        } else if (productInfo->name == nullptr) {                                                 \
            std::free(algorithmInfo->name);                                                        \
            algorithmInfo->name = nullptr;                                                         \
        } else {                                                                                   \
            storeCopy(&algorithmInfo->name, productInfo->name);                                    \
        }                                                                                          \
    }
#define KESINFO_INT_FIELD(name, cleared) algorithmInfo->name = productInfo->name;
#define KESINFO_DOUBLE_FIELD(name, cleared) algorithmInfo->name = productInfo->name;
#include "productFields.def"
    reads.algorithmOverrides = setLater;
    reads.algorithmHoldsProduct = true;
}

bool headerInPlace() {
    const HeaderRead& header = reads.headerRead;
    return present(header.algorithm) && same(header.algorithm, algorithmNode) &&
           header.productWaveMin == productInfo->paramWaveMin &&
           header.productWaveMax == productInfo->paramWaveMax &&
           std::strcmp(header.productDesignator, productInfo->paramDesignator) == 0 &&
           std::strcmp(algorithmInfo->productName, productInfo->productName) == 0;
}

// readAlgorithmHeader with the algorithm's header children already found.
void applyAlgorithmHeader(const pugi::xml_node* nodes) {
    HeaderRead& header = reads.headerRead;
    if (headerInPlace()) {
        algorithmInfo->paramWaveMin = header.waveMin;
        algorithmInfo->paramWaveMax = header.waveMax;
        return;
    }
    header.algorithm = pugi::xml_node();
    // The product's header, copied as copyProductInfoHeader copies it, but into
    // the blocks that the fields already hold.
    storeCopy(&algorithmInfo->productName, productInfo->productName);
    storeCopy(&algorithmInfo->paramDesignator, productInfo->paramDesignator);
    algorithmInfo->paramWaveMin = productInfo->paramWaveMin;
    algorithmInfo->paramWaveMax = productInfo->paramWaveMax;
    std::size_t nameLength =
        storeTrimmed(&algorithmInfo->algorithmName, algorithmNode.attribute("name").value());
    applyParamDesignators(algorithmInfo, nodes[aParamDesignator]);
    if (present(nodes[aPrefix])) {
        storeTrimmed(&algorithmInfo->prefix, nodes[aPrefix].child_value());
    } else {
        kesinfo::TextPiece prefix[2];
        kesinfo::defaultPrefix(
            {algorithmInfo->productName, std::strlen(algorithmInfo->productName)},
            kesinfo::kindOf(algorithmInfo->paramDesignator), prefix);
        storeJoinedUnlessHeld(&algorithmInfo->prefix, prefix);
    }
    if (present(nodes[aSuffix])) {
        storeTrimmed(&algorithmInfo->suffix, nodes[aSuffix].child_value());
    } else {
        kesinfo::TextPiece suffix[2];
        kesinfo::defaultSuffix({algorithmInfo->algorithmName, nameLength}, suffix);
        storeJoined(&algorithmInfo->suffix, suffix[0].text, suffix[0].length, suffix[1].text,
                    suffix[1].length);
    }
    // The designators of the table are short; another never gets here.
    if (std::strlen(productInfo->paramDesignator) < sizeof header.productDesignator) {
        std::strcpy(header.productDesignator, productInfo->paramDesignator);
        header.productWaveMin = productInfo->paramWaveMin;
        header.productWaveMax = productInfo->paramWaveMax;
        header.waveMin = algorithmInfo->paramWaveMin;
        header.waveMax = algorithmInfo->paramWaveMax;
        header.algorithm = algorithmNode;
    }
}

} // namespace

namespace kesinfo::steps {

void readParamDesignator(productInfo_str* info, pugi::xml_node node) {
    applyParamDesignators(info, node.child("paramDesignator"));
}

void readSingleRange(productInfo_str* info, pugi::xml_node node) {
    applyRange(info, node);
}

void readRange(productInfo_str* info, pugi::xml_node node, int wave) {
    applyRanges(info, node.child("range"), wave);
}

void readProductHeader() {
    reads.productRead = ProductRead();
    storeTrimmed(&productInfo->productName, productNode.attribute("name").value());
    storeCopy(&productInfo->paramDesignator, "none");
    pugi::xml_node designator = headerChildCount == algorithmChildCount
                                    ? childrenOfProduct()[pParamDesignator]
                                    : productNode.child("paramDesignator");
    lastProductDesignated = present(designator);
    applyParamDesignators(productInfo, designator);
}

void readProduct(int wave) {
    const ProductRead& done = reads.productRead;
    if (present(done.product) && same(done.product, productNode) && done.wave == wave)
        return;
    reads.productRead = ProductRead();
    reads.algorithmHoldsProduct = false;
    const pugi::xml_node* nodes = childrenOfProduct();
    // The cleared record, but for the fields that the product's children set
    // next: each is written once, and its block keeps fitting the texts of
    // the products that follow.
    unsigned keep = kesinfo::bitOf(kesinfo::recordString_productName);
    const char* missing = missingRequired(kesinfo::kProductChildren, productChildCount, nodes);
    if (missing == nullptr)
        keep |= kesinfo::stringFieldsOf(kesinfo::kProductChildren, productChildCount, 0,
                                        presentAmong(nodes, productChildCount), true);
    kesinfo::clearRecordExcept(productInfo, keep);
    storeTrimmed(&productInfo->productName, productNode.attribute("name").value());
    if (missing != nullptr)
        fault("-E- Need to define \"%s\" in product \"%s\" in product.xml\n", missing,
              productInfo->productName);
    readText(&productInfo->standardName, nodes[pStandardName]);
    readText(&productInfo->units, nodes[pUnits]);
    readText(&productInfo->palette, nodes[pPalette]);
    readText(&productInfo->category, nodes[pCategory]);
    readText(&productInfo->displayScale, nodes[pDisplayScale]);
    readType(productInfo, nodes[pType]);
    readText(&productInfo->reference, nodes[pReference]);
    readText(&productInfo->comment, nodes[pComment]);
    applyParamDesignators(productInfo, nodes[pParamDesignator]);
    if (!isNone(productInfo->paramDesignator))
        productInfo->prod_ix = wave;
    applyRanges(productInfo, nodes[pRange], wave);
    reads.productRead = {productNode, wave};
}

void readAlgorithmHeader() {
    applyAlgorithmHeader(childrenOfAlgorithm(headerChildCount));
}

void readAlgorithm(int wave) {
    const pugi::xml_node* nodes = childrenOfAlgorithm(algorithmChildCount);
    // The fields that the algorithm's children replace, once the read can no
    // longer fault on a missing description (a faulty read leaves them as the
    // product gave them).
    // The list comes from the element table: every element that sets a string
    // field is in it, whichever reader line sets the field.
    unsigned setLater = 0;
    if (present(nodes[aDescription]))
        setLater = kesinfo::stringFieldsOf(kesinfo::kAlgorithmChildren, algorithmChildCount,
                                           algorithmHeaderChildCount,
                                           presentAmong(nodes, algorithmChildCount), false);
    copyProductIntoAlgorithm(setLater);
    applyAlgorithmHeader(nodes);
    algorithmInfo->cat_ix = kesinfo::integerOf(nodes[aCatIx].child_value());
    if (present(nodes[aRank]))
        algorithmInfo->rank = kesinfo::integerOf(nodes[aRank].child_value());
    readText(&algorithmInfo->units, nodes[aUnits]);
    readDecimal(&algorithmInfo->fillValue, nodes[aFillValue]);
    if (const char* missing =
            missingRequired(kesinfo::kAlgorithmChildren, algorithmChildCount, nodes))
        fault("-E- Need to define \"%s\" in product \"%s_%s\" in product.xml\n", missing,
              productInfo->productName, algorithmInfo->algorithmName);
    pugi::xml_node description = nodes[aDescription];
    // The trimmed template is kept at its full length rather than in a fixed
    // buffer, so a long description is neither cut nor able to overflow.
    std::size_t formatLength = storeTrimmed(&algorithmInfo->titleFormat, description.child_value());
    if (isNone(algorithmInfo->paramDesignator)) {
        if (present(nodes[aProdIx]))
            algorithmInfo->prod_ix = kesinfo::integerOf(nodes[aProdIx].child_value());
        std::memcpy(reserve(&algorithmInfo->description, formatLength), algorithmInfo->titleFormat,
                    formatLength);
    } else {
        algorithmInfo->prod_ix = wave;
        // Expanded on the stack when it fits, so that the field's block is reused.
        char expanded[1024];
        std::size_t capacity = formatLength + kesinfo::kDescriptionRoom;
        if (capacity < sizeof expanded) {
            kesinfo::expandDescriptionInto(expanded, capacity, algorithmInfo->titleFormat, wave);
            storeOther(&algorithmInfo->description, expanded);
        } else {
            store(&algorithmInfo->description,
                  kesinfo::expandDescription(algorithmInfo->titleFormat, wave));
        }
    }
    readText(&algorithmInfo->reference, nodes[aReference]);
    readText(&algorithmInfo->comment, nodes[aComment]);
    readType(algorithmInfo, nodes[aType]);
    applyRanges(algorithmInfo, nodes[aRange], wave);
}

} // namespace kesinfo::steps

namespace kesinfo::catalogue {

// The full read of the entry at the cursor, handed to the caller.
void deliverEntry(productInfo_str* info, int wave) {
    steps::readProduct(wave);
    steps::readAlgorithm(wave);
    // The texts that differ from one algorithm to the next.
    constexpr unsigned differing = kesinfo::bitOf(kesinfo::recordString_description) |
                                   kesinfo::bitOf(kesinfo::recordString_titleFormat) |
                                   kesinfo::bitOf(kesinfo::recordString_algorithmName) |
                                   kesinfo::bitOf(kesinfo::recordString_suffix);
    kesinfo::copyRecordDiffering(info, algorithmInfo, differing);
}

HeaderChildren headerChildrenOf(pugi::xml_node algorithm) {
    pugi::xml_node nodes[algorithmHeaderChildCount];
    findChildren(algorithm, kAlgorithmChildren, algorithmFirst, algorithmHeaderChildCount, nodes);
    return {nodes[aPrefix], nodes[aSuffix], nodes[aParamDesignator]};
}

pugi::xml_node firstAlgorithmOfProduct() {
    const pugi::xml_node* nodes = foundChildrenOfProduct();
    return nodes != nullptr ? nodes[pAlgorithm] : productNode.child("algorithm");
}

bool productHeaderDesignated() {
    return lastProductDesignated;
}

ReadingFully::ReadingFully() {
    headerChildCount = algorithmChildCount;
}

ReadingFully::~ReadingFully() {
    headerChildCount = algorithmHeaderChildCount;
}

} // namespace kesinfo::catalogue

namespace kesinfo::calls {

void readParamDesignator(productInfo_str* info, pugi::xml_node node) {
    if (!refusedNull(info, "readParamDesignator", "info"))
        steps::readParamDesignator(info, node);
}

void readSingleRange(productInfo_str* info, pugi::xml_node node) {
    if (!refusedNull(info, "readSingleRange", "info"))
        steps::readSingleRange(info, node);
}

void readRange(productInfo_str* info, pugi::xml_node node, int wave) {
    if (!refusedNull(info, "readRange", "info"))
        steps::readRange(info, node, wave);
}

} // namespace kesinfo::calls

void kesinfo::forgetEntryReads() {
    reads.forget();
}
