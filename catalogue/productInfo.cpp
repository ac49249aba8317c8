// The product catalogue: the parsed product.xml and its cursor, the readers
// that merge a product element and one of its algorithm elements into one
// record, the walk over every entry, and the lookup of an entry by its full
// product name. All catalogue state is private to this unit.
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string_view>
#include <utility>

#include "boundary.h"
#include "catalogueIndex.h"
#include "catalogueTables.h"
#include "dataFile.h"
#include "descriptionTemplate.h"
#include "kesinfo.h"
#include "kesinfo_catalogue.hpp"
#include "kesinfo_internal.h"
#include "productNames.h"

using kesinfo::fault;

// The catalogue steps as the library runs them. The exported functions of the
// same names (at the end of this unit) run these through the boundary; the
// library itself calls only these.
namespace kesinfo::steps {
void readParamDesignator(productInfo_str* info, pugi::xml_node node);
void readSingleRange(productInfo_str* info, pugi::xml_node node);
void readRange(productInfo_str* info, pugi::xml_node node, int wave);
void readProductHeader();
void readProduct(int wave);
void readAlgorithmHeader();
void readAlgorithm(int wave);
void initXmlFile();
void checkProductNode();
void checkAlgorithmNode();
void findFirstAlgorithmHeader();
int findNextAlgorithmHeader();
int compareAlgorithmHeader(const char* name, int sensorId, int* paramValue);
} // namespace kesinfo::steps

namespace steps = kesinfo::steps;

namespace {

// The catalogue state. Static storage with static initialisation: the document
// is constructed empty when the library is loaded; nothing is read before the
// first catalogue call. The document is never destroyed, not even at process
// exit, so that a thread still in a call while another ends the process never
// reads a destroyed object; it stays reachable through this reference.
pugi::xml_document& rootNode = *new pugi::xml_document;
pugi::xml_node productsNode;
pugi::xml_node productNode;
pugi::xml_node algorithmNode;
productInfo_str* productInfo = nullptr;
productInfo_str* algorithmInfo = nullptr;
char productXMLFileName[1024];
bool productInitialized = false;

// The lookup index over the entries that lookups have scanned, which goes
// with the catalogue. `complete` when every entry is in it; `stopped` when an
// entry could not be added, so that lookups scan past the indexed part.
struct LookupIndex {
    kesinfo::CatalogueIndex index;
    bool complete = false;
    bool stopped = false;
    pugi::xml_node lastDesignated; // the last indexed product with paramDesignator children
};
LookupIndex lookupIndex;

void clearLookupIndex() {
    kesinfo::clearIndex(&lookupIndex.index);
    lookupIndex.complete = false;
    lookupIndex.stopped = false;
    lookupIndex.lastDesignated = pugi::xml_node();
}

constexpr double unsetFillValue = -32767;
constexpr const char* catalogueTail = kesinfo::kCatalogueTail;

struct FreeDeleter {
    void operator()(char* text) const { std::free(text); }
};
// A string that is released even when a fault unwinds (the fuzzers' hook throws).
using OwnedText = std::unique_ptr<char, FreeDeleter>;

// Tests and comparisons of node handles, which run for every child that a
// walk passes: the XML library's own are calls into it, these compile to a
// load and a compare. The handle's one member is reached through a pointer to
// it, which a derived class may form.
struct NodeHandle : pugi::xml_node {
    static pugi::xml_node_struct* pugi::xml_node::*member() { return &NodeHandle::_root; }
};

bool present(const pugi::xml_node& node) {
    return node.*NodeHandle::member() != nullptr;
}

bool same(const pugi::xml_node& a, const pugi::xml_node& b) {
    return a.*NodeHandle::member() == b.*NodeHandle::member();
}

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

void storeCopy(char** field, const char* text) {
    if (*field != nullptr && std::strcmp(*field, text) == 0)
        return;
    std::size_t length = std::strlen(text);
    std::memmove(reserve(field, length), text, length);
}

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

void storeJoined(char** field, const char* first, const char* second) {
    storeJoined(field, first, std::strlen(first), second, std::strlen(second));
}

// storeJoined for a field that mostly holds the text already, as the default
// prefix does for every algorithm of a product after the first.
void storeJoinedUnlessHeld(char** field, const char* first, const char* second) {
    std::size_t firstLength = std::strlen(first);
    const char* held = *field;
    // Equal first parts mean that the field holds firstLength characters at least.
    if (held != nullptr && std::strncmp(held, first, firstLength) == 0 &&
        std::strcmp(held + firstLength, second) == 0)
        return;
    storeJoined(field, first, second);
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

// The part of `text` after `prefix`, or null when `text` does not begin with it.
const char* afterPrefix(const char* text, const char* prefix) {
    while (*prefix != '\0' && *prefix == *text) {
        ++prefix;
        ++text;
    }
    return *prefix == '\0' ? text : nullptr;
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
    storeCopy(&info->paramDesignator, "none");
    info->paramWaveMin = -1;
    info->paramWaveMax = -1;
    for (pugi::xml_node node = first; present(node); node = node.next_sibling("paramDesignator")) {
        OwnedText value(kesinfo::trimmedCopy(node.child_value()));
        const char* v = value.get();
        if (kesinfo::isFinalDesignator(v)) {
            store(&info->paramDesignator, value.release());
            info->paramWaveMin = -1;
            info->paramWaveMax = -1;
            return;
        }
        const kesinfo::SpectralRegion* region = kesinfo::findSpectralRegion(v);
        if (region == nullptr)
            fault("%s Line %d: \"paramDesignator\" node has illegal value \"%s\" in file %s\n",
                  __FILE__, __LINE__, v, productXMLFileName);
        if (std::strcmp(info->paramDesignator, "wave") != 0)
            storeCopy(&info->paramDesignator, "wave");
        if (info->paramWaveMin == -1 || info->paramWaveMin > region->min)
            info->paramWaveMin = region->min;
        if (info->paramWaveMax < region->max)
            info->paramWaveMax = region->max;
    }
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
AlgorithmChildren algorithmChildren;

// How many of the algorithm's names a header read looks for: all of them
// while a walk step, which reads the entry fully next, moves the cursor.
std::size_t headerChildCount = algorithmHeaderChildCount;

const pugi::xml_node* childrenOfAlgorithm(std::size_t count) {
    if (!present(algorithmChildren.algorithm) ||
        !same(algorithmChildren.algorithm, algorithmNode) || algorithmChildren.found < count) {
        // Emptied by copies of an empty handle, which cost no call into the
        // XML library as its constructor does.
        static const pugi::xml_node empty;
        for (pugi::xml_node& node : algorithmChildren.nodes)
            node = empty;
        findChildren(algorithmNode, kesinfo::kAlgorithmChildren, algorithmFirst, count,
                     algorithmChildren.nodes);
        algorithmChildren.algorithm = algorithmNode;
        algorithmChildren.found = count;
    }
    return algorithmChildren.nodes;
}

// The children of the product at the cursor, found in one pass for its
// header, its first algorithm and its full read while a walk step moves the
// cursor; other moves search for the header's child alone.
struct ProductChildren {
    pugi::xml_node product;
    pugi::xml_node nodes[productChildCount];
};
ProductChildren productChildren;

// The product's children when a walk step found them, or null.
const pugi::xml_node* foundChildrenOfProduct() {
    if (present(productChildren.product) && same(productChildren.product, productNode))
        return productChildren.nodes;
    return nullptr;
}

const pugi::xml_node* childrenOfProduct() {
    if (const pugi::xml_node* nodes = foundChildrenOfProduct())
        return nodes;
    static const pugi::xml_node empty;
    for (pugi::xml_node& node : productChildren.nodes)
        node = empty;
    productChildren.product = empty;
    findChildren(productNode, kesinfo::kProductChildren, productFirst, productChildCount,
                 productChildren.nodes);
    productChildren.product = productNode;
    return productChildren.nodes;
}

// Moves the cursor as `move` does, looking for every child of each algorithm
// reached, which the walk reads fully next.
template <typename Move> auto movingForAFullRead(Move move) {
    struct Restore {
        ~Restore() { headerChildCount = algorithmHeaderChildCount; }
    } restore;
    headerChildCount = algorithmChildCount;
    return move();
}

// The product and parameter value whose full read the product record holds,
// while nothing else has written it: a walk reads each product fully once for
// all its algorithms, since a full read gives the same record every time.
struct ProductRead {
    pugi::xml_node product;
    int wave = 0;
};
ProductRead productRead;

// Whether the product whose header was read last has paramDesignator
// children, for the lookup that reproduces a scan's state.
bool productHeaderDesignated = false;

// The string fields that every full read of an algorithm sets after copying
// the product record into the algorithm record.
constexpr bool setByEveryAlgorithmRead(std::string_view field) {
    return field == "description" || field == "paramDesignator" || field == "prefix" ||
           field == "suffix" || field == "algorithmName" || field == "productName" ||
           field == "titleFormat";
}

// Whether the algorithm record holds the product record's texts, except for
// the fields in algorithmOverrides, which the last algorithm read may have
// replaced: the algorithms of one product then copy only those again.
bool algorithmHoldsProduct = false;
unsigned algorithmOverrides = 0;

// readAlgorithm's copy of the product record (copyProductInfo), except for
// the fields that it sets afterwards anyway: their blocks are kept for reuse.
// `setLater` names the fields that the algorithm read replaces after the copy
// whatever they hold; they are not copied.
void copyProductIntoAlgorithm(unsigned setLater) {
    unsigned copy = (algorithmHoldsProduct ? algorithmOverrides : ~0u) & ~setLater;
    algorithmHoldsProduct = false;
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
    algorithmOverrides = setLater;
    algorithmHoldsProduct = true;
}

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
HeaderRead headerRead;

bool headerInPlace() {
    return present(headerRead.algorithm) && same(headerRead.algorithm, algorithmNode) &&
           headerRead.productWaveMin == productInfo->paramWaveMin &&
           headerRead.productWaveMax == productInfo->paramWaveMax &&
           std::strcmp(headerRead.productDesignator, productInfo->paramDesignator) == 0 &&
           std::strcmp(algorithmInfo->productName, productInfo->productName) == 0;
}

// readAlgorithmHeader with the algorithm's header children already found.
void applyAlgorithmHeader(const pugi::xml_node* nodes) {
    if (headerInPlace()) {
        algorithmInfo->paramWaveMin = headerRead.waveMin;
        algorithmInfo->paramWaveMax = headerRead.waveMax;
        return;
    }
    headerRead.algorithm = pugi::xml_node();
    // The product's header, copied as copyProductInfoHeader copies it, but into
    // the blocks that the fields already hold.
    storeCopy(&algorithmInfo->productName, productInfo->productName);
    storeCopy(&algorithmInfo->paramDesignator, productInfo->paramDesignator);
    algorithmInfo->paramWaveMin = productInfo->paramWaveMin;
    algorithmInfo->paramWaveMax = productInfo->paramWaveMax;
    std::size_t nameLength =
        storeTrimmed(&algorithmInfo->algorithmName, algorithmNode.attribute("name").value());
    applyParamDesignators(algorithmInfo, nodes[aParamDesignator]);
    if (present(nodes[aPrefix]))
        storeTrimmed(&algorithmInfo->prefix, nodes[aPrefix].child_value());
    else
        storeJoinedUnlessHeld(&algorithmInfo->prefix, algorithmInfo->productName,
                              isNone(algorithmInfo->paramDesignator) ? "" : "_");
    if (present(nodes[aSuffix]))
        storeTrimmed(&algorithmInfo->suffix, nodes[aSuffix].child_value());
    else if (nameLength > 0)
        storeJoined(&algorithmInfo->suffix, "_", 1, algorithmInfo->algorithmName, nameLength);
    else
        storeCopy(&algorithmInfo->suffix, "");
    // The designators of the table are short; another never gets here.
    if (std::strlen(productInfo->paramDesignator) < sizeof headerRead.productDesignator) {
        std::strcpy(headerRead.productDesignator, productInfo->paramDesignator);
        headerRead.productWaveMin = productInfo->paramWaveMin;
        headerRead.productWaveMax = productInfo->paramWaveMax;
        headerRead.waveMin = algorithmInfo->paramWaveMin;
        headerRead.waveMax = algorithmInfo->paramWaveMax;
        headerRead.algorithm = algorithmNode;
    }
}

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

// Reads the header of the product at the cursor and moves to its first algorithm.
void enterProduct() {
    steps::readProductHeader();
    const pugi::xml_node* nodes = foundChildrenOfProduct();
    algorithmNode = nodes != nullptr ? nodes[pAlgorithm] : productNode.child("algorithm");
    if (!algorithmNode)
        fault("%s Line %d: could not find first algorithm tag for product=%s in XML file = %s\n",
              __FILE__, __LINE__, productInfo->productName, productXMLFileName);
}

// Forgets the loaded catalogue, its scratch records and the cursor.
void forgetCatalogue() {
    rootNode.reset();
    productsNode = pugi::xml_node();
    productNode = pugi::xml_node();
    algorithmNode = pugi::xml_node();
    for (productInfo_str** scratch : {&productInfo, &algorithmInfo}) {
        if (*scratch != nullptr)
            kesinfo::freeRecord(*scratch);
        *scratch = nullptr;
    }
    productXMLFileName[0] = '\0';
    productInitialized = false;
    kesinfo::forgetEntryReads();
    clearLookupIndex();
}

// Moves the cursor past the last entry, where the walk returns 0 until it is
// started again.
void endWalk() {
    productNode = pugi::xml_node();
    algorithmNode = pugi::xml_node();
}

// Runs one exported catalogue function through the boundary. A fault ends the
// walk: the cursor may stand anywhere in an entry that could not be read.
template <typename Result, typename Body> Result catalogueCall(Result noAnswer, Body&& body) {
    return kesinfo::atBoundaryUndoing(noAnswer, endWalk, std::forward<Body>(body));
}

template <typename Body> void catalogueCall(Body&& body) {
    catalogueCall(0, [&] {
        body();
        return 0;
    });
}

// Loads all or nothing: a load that fails leaves the catalogue unloaded, so
// that the next call tries again and reports the cause it then meets; other
// threads see it loaded only once it is.
void loadCatalogueSteps();

struct FreeBlock {
    void operator()(productInfo_str* block) const { std::free(block); }
};
using ScratchBlock = std::unique_ptr<productInfo_str, FreeBlock>;

void loadCatalogue() {
    // The scratch records come first: they are obtained from allocateMemory,
    // which the program may have replaced and which therefore runs without the
    // library-wide lock, so another thread may load the catalogue meanwhile.
    ScratchBlock blocks[2];
    for (ScratchBlock& block : blocks)
        block.reset(static_cast<productInfo_str*>(
            kesinfo::allocate(sizeof(productInfo_str), "productInfo")));
    if (productInitialized)
        return;
    productInfo_str** scratch[] = {&productInfo, &algorithmInfo};
    for (int i = 0; i < 2; ++i) {
        *scratch[i] = blocks[i].release();
        std::memset(*scratch[i], 0, sizeof(productInfo_str));
        kesinfo::clearRecord(*scratch[i]);
    }
    {
        kesinfo::OnFault forgetOnFault(forgetCatalogue);
        loadCatalogueSteps();
    }
    productInitialized = true;
}

void loadCatalogueSteps() {
    const char* dataRoot = std::getenv("KESDATAROOT");
    if (dataRoot == nullptr)
        fault("KESDATAROOT environment variable is not defined.\n");
    // A data root too long for the path is refused: a cut path would name
    // another file.
    if (!kesinfo::formatTo(productXMLFileName, sizeof productXMLFileName, "%s%s", dataRoot,
                           catalogueTail)) {
        productXMLFileName[0] = '\0';
        fault("-E- %s Line %d: KESDATAROOT is too long for the product XML file path "
              "(%zu characters, at most %zu)\n",
              __FILE__, __LINE__, std::strlen(dataRoot),
              sizeof productXMLFileName - std::strlen(catalogueTail) - 1);
    }
    kesinfo::XmlLoad load = kesinfo::loadXmlDataFile(rootNode, productXMLFileName);
    if (!load.ok)
        fault("%s Line %d: could not open product XML file = %s\n    %s", __FILE__, __LINE__,
              productXMLFileName, load.description);
    productsNode = rootNode.child("products");
    if (!productsNode)
        fault("%s Line %d: could not find products tag in XML file = %s\n", __FILE__, __LINE__,
              productXMLFileName);
}

// True when `value` is one of the sensor's band wavelengths, infrared bands
// included. The queries run with want_verbose cleared so that they print no
// progress messages.
struct QuietQueries {
    int savedVerbose = want_verbose;
    QuietQueries() { want_verbose = 0; }
    ~QuietQueries() { want_verbose = savedVerbose; }
    QuietQueries(const QuietQueries&) = delete;
    QuietQueries& operator=(const QuietQueries&) = delete;
};

bool isSensorWavelength(int sensorId, int value) {
    int* wavelengths = nullptr;
    int bands, infraredBands;
    {
        QuietQueries quiet;
        bands = kesinfo::sensorInfoQuery(sensorId, 0, "iwave", &wavelengths);
        infraredBands = kesinfo::sensorInfoQuery(sensorId, 0, "NbandsIR", nullptr);
    }
    // Only a sum of two successful counts is used: a failed query leaves the
    // array unset.
    if (bands < 0 || infraredBands < 0 || bands + infraredBands <= 0 || wavelengths == nullptr)
        return false;
    int count = bands + infraredBands;
    for (int i = 0; i < count; ++i)
        if (wavelengths[i] == value)
            return true;
    return false;
}

// The integer that the middle part of a name, `length` characters at
// `middle`, gives as a parameter value; false when it is none. A middle part
// longer than the 511 characters of the working buffer is none: cutting it
// could turn it into a different number.
bool parameterValue(const char* middle, std::size_t length, int* value) {
    char buffer[512];
    if (length >= sizeof buffer)
        return false;
    std::memcpy(buffer, middle, length);
    buffer[length] = '\0';
    if (!kesinfo::validInt(buffer))
        return false;
    *value = std::atoi(buffer);
    return true;
}

} // namespace

namespace kesinfo::steps {

// ---- Entry readers ---------------------------------------------------------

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
    productRead = ProductRead();
    storeTrimmed(&productInfo->productName, productNode.attribute("name").value());
    storeCopy(&productInfo->paramDesignator, "none");
    pugi::xml_node designator = headerChildCount == algorithmChildCount
                                    ? childrenOfProduct()[pParamDesignator]
                                    : productNode.child("paramDesignator");
    productHeaderDesignated = static_cast<bool>(designator);
    applyParamDesignators(productInfo, designator);
}

void readProduct(int wave) {
    if (present(productRead.product) && same(productRead.product, productNode) &&
        productRead.wave == wave)
        return;
    productRead = ProductRead();
    algorithmHoldsProduct = false;
    const pugi::xml_node* nodes = childrenOfProduct();
    // The cleared record, but for the fields that the product's children set
    // next: each is written once, and its block keeps fitting the texts of
    // the products that follow.
    unsigned keep = kesinfo::bitOf(kesinfo::recordString_productName);
    const char* missing = missingRequired(kesinfo::kProductChildren, productChildCount, nodes);
    if (missing == nullptr) {
        const struct {
            ProductChild child;
            kesinfo::RecordString field;
        } texts[] = {{pStandardName, kesinfo::recordString_standardName},
                     {pUnits, kesinfo::recordString_units},
                     {pPalette, kesinfo::recordString_palette},
                     {pCategory, kesinfo::recordString_category},
                     {pDisplayScale, kesinfo::recordString_displayScale},
                     {pType, kesinfo::recordString_dataType},
                     {pReference, kesinfo::recordString_reference},
                     {pComment, kesinfo::recordString_comment}};
        for (const auto& text : texts)
            if (present(nodes[text.child]))
                keep |= kesinfo::bitOf(text.field);
    }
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
    productRead = {productNode, wave};
}

void readAlgorithmHeader() {
    applyAlgorithmHeader(childrenOfAlgorithm(headerChildCount));
}

void readAlgorithm(int wave) {
    const pugi::xml_node* nodes = childrenOfAlgorithm(algorithmChildCount);
    // The fields that the algorithm's children replace, once the read can no
    // longer fault on a missing description (a faulty read leaves them as the
    // product gave them).
    unsigned setLater = 0;
    if (present(nodes[aDescription])) {
        const struct {
            AlgorithmChild child;
            kesinfo::RecordString field;
        } texts[] = {{aUnits, kesinfo::recordString_units},
                     {aReference, kesinfo::recordString_reference},
                     {aComment, kesinfo::recordString_comment},
                     {aType, kesinfo::recordString_dataType}};
        for (const auto& text : texts)
            if (present(nodes[text.child]))
                setLater |= kesinfo::bitOf(text.field);
    }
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

// ---- Loading and cursor moves ----------------------------------------------

void initXmlFile() {
    if (!productInitialized)
        loadCatalogue();
}

void checkProductNode() {
    if (std::strcmp(productNode.name(), "product") != 0)
        fault("%s Line %d: \"product\" node expected, found \"%s\" in file %s\n", __FILE__,
              __LINE__, productNode.name(), productXMLFileName);
}

void checkAlgorithmNode() {
    if (std::strcmp(algorithmNode.name(), "algorithm") != 0)
        fault("%s Line %d: \"algorithm\" node expected, found \"%s\" in file %s\n", __FILE__,
              __LINE__, algorithmNode.name(), productXMLFileName);
}

void findFirstAlgorithmHeader() {
    algorithmNode = pugi::xml_node();
    productNode = productsNode.child("product");
    if (!productNode)
        fault("%s Line %d: could not find first product tag in XML file = %s\n", __FILE__, __LINE__,
              productXMLFileName);
    enterProduct();
    readAlgorithmHeader();
}

int findNextAlgorithmHeader() {
    algorithmNode = algorithmNode.next_sibling("algorithm");
    if (!present(algorithmNode)) {
        productNode = productNode.next_sibling("product");
        if (!present(productNode))
            return 0;
        enterProduct();
    }
    readAlgorithmHeader();
    return 1;
}

// ---- Walk --------------------------------------------------------------------

void getFirstProductInfo(productInfo_str* info) {
    initXmlFile();
    movingForAFullRead([] { findFirstAlgorithmHeader(); });
    deliverEntry(info, -1);
}

int getNextProductInfo(productInfo_str* info) {
    if (!movingForAFullRead([] { return findNextAlgorithmHeader(); }))
        return 0;
    deliverEntry(info, -1);
    return 1;
}

// ---- Lookup by name ------------------------------------------------------------

// The prefix and suffix are compared in place, without composing them in a
// buffer, so entries with names of any length compare in full.
int compareAlgorithmHeader(const char* name, int sensorId, int* paramValue) {
    if (algorithmInfo == nullptr || algorithmInfo->prefix == nullptr ||
        algorithmInfo->suffix == nullptr)
        return 0;
    const char* rest = afterPrefix(name, algorithmInfo->prefix);
    if (rest == nullptr)
        return 0;
    const char* suffix = algorithmInfo->suffix;
    if (isNone(algorithmInfo->paramDesignator)) {
        if (std::strcmp(rest, suffix) != 0)
            return 0;
        *paramValue = -1;
        return 1;
    }
    std::size_t restLength = std::strlen(rest);
    std::size_t suffixLength = std::strlen(suffix);
    if (restLength <= suffixLength || std::strcmp(rest + restLength - suffixLength, suffix) != 0)
        return 0;
    int value = 0;
    if (!parameterValue(rest, restLength - suffixLength, &value))
        return 0;
    if (std::strcmp(algorithmInfo->paramDesignator, "wave") == 0) {
        if (value < algorithmInfo->paramWaveMin || value > algorithmInfo->paramWaveMax)
            return 0;
        if (!isSensorWavelength(sensorId, value))
            return 0;
    }
    *paramValue = value;
    return 1;
}

namespace {

// A lookup gives what a scan from the first entry gives: the index proposes
// the entries of the part already scanned that the name may denote, which
// are compared in document order as the scan compares them (sensor queries
// included); only when none matches does the scan go on past that part, from
// where the index ends, adding what it passes. The entries a scan would pass
// without a match are compared without a side effect, and the faults a scan
// can meet (illegal designators, products without algorithms) lie beyond the
// indexed part, so skipping those entries changes nothing a caller can see.

// Moves the cursor to indexed entry `number` and reads its headers.
void moveToEntry(std::uint32_t number) {
    algorithmNode = lookupIndex.index.entries[number].algorithm;
    productNode = algorithmNode.parent();
    readProductHeader();
    readAlgorithmHeader();
}

// Notes the entry at the cursor, whose headers were just read, entered
// through a new product or not; `designated` follows the last product with
// paramDesignator children that the scan entered.
void noteEntry(bool newProduct, pugi::xml_node* designated) {
    if (newProduct && productHeaderDesignated)
        *designated = productNode;
    if (lookupIndex.stopped)
        return;
    if (!kesinfo::addEntry(&lookupIndex.index, algorithmNode, algorithmInfo->prefix,
                           algorithmInfo->suffix, algorithmInfo->paramDesignator,
                           algorithmInfo->paramWaveMin, algorithmInfo->paramWaveMax)) {
        lookupIndex.stopped = true;
        return;
    }
    lookupIndex.lastDesignated = *designated;
}

// findNextAlgorithmHeader, noting the entry reached; `last` receives the
// entry left when there is none.
bool advance(pugi::xml_node* designated, pugi::xml_node* last) {
    pugi::xml_node product = productNode;
    *last = algorithmNode;
    if (!findNextAlgorithmHeader())
        return false;
    noteEntry(productNode != product, designated);
    return true;
}

// ---- The cold scan's reading of entries from the document -------------------
//
// A scan past the indexed part needs of each entry only what the index keeps
// (kind, window, prefix and suffix by length and hash), which it reads from
// the document without writing the scratch records; the headers are read for
// real only for the entries whose record may match, and the compare decides.
// Whatever such a reading cannot give as the header readers would (a
// designator they refuse, a product without an algorithm, an entry the index
// cannot hold) is left to the header readers, from the last entry indexed on.

using kesinfo::TextPiece;

// `text` without the white space that trimBlanks removes.
TextPiece trimmedPiece(const char* text) {
    std::size_t length = std::strlen(text);
    while (length > 0 && kesinfo::isCSpace(text[length - 1]))
        --length;
    while (length > 0 && kesinfo::isCSpace(*text)) {
        ++text;
        --length;
    }
    return {text, length};
}

// What applyParamDesignators gives from the first paramDesignator child on:
// the kind of entry and the window. False for a designator that it refuses.
struct DesignatorRead {
    kesinfo::EntryKind kind = kesinfo::EntryKind::fixed;
    int waveMin = -1;
    int waveMax = -1;
};

bool readDesignators(pugi::xml_node first, DesignatorRead* read) {
    *read = DesignatorRead();
    for (pugi::xml_node node = first; present(node); node = node.next_sibling("paramDesignator")) {
        // Trimmed into a buffer that holds every designator of the tables; a
        // longer value is none of them.
        TextPiece value = trimmedPiece(node.child_value());
        char designator[16];
        if (value.length >= sizeof designator)
            return false;
        std::memcpy(designator, value.text, value.length);
        designator[value.length] = '\0';
        if (kesinfo::isFinalDesignator(designator)) {
            read->kind = kesinfo::kindOf(designator);
            read->waveMin = -1;
            read->waveMax = -1;
            return true;
        }
        const kesinfo::SpectralRegion* region = kesinfo::findSpectralRegion(designator);
        if (region == nullptr)
            return false;
        read->kind = kesinfo::EntryKind::wave;
        if (read->waveMin == -1 || read->waveMin > region->min)
            read->waveMin = region->min;
        if (read->waveMax < region->max)
            read->waveMax = region->max;
    }
    return true;
}

// What a product's header gives each of its entries, and its first algorithm.
struct ProductScan {
    pugi::xml_node product;
    pugi::xml_node firstAlgorithm;
    TextPiece name;
    bool designated;
    DesignatorRead designators;
};

// False when the header readers would fault on the product.
bool scanProduct(pugi::xml_node product, ProductScan* scan) {
    scan->product = product;
    scan->firstAlgorithm = pugi::xml_node();
    pugi::xml_node designator;
    for (pugi::xml_node child = product.first_child(); present(child);
         child = child.next_sibling()) {
        const char* name = child.name();
        if (!present(designator) && name[0] == 'p' && std::strcmp(name, "paramDesignator") == 0)
            designator = child;
        else if (!present(scan->firstAlgorithm) && name[0] == 'a' &&
                 std::strcmp(name, "algorithm") == 0)
            scan->firstAlgorithm = child;
    }
    scan->name = trimmedPiece(product.attribute("name").value());
    scan->designated = present(designator);
    return readDesignators(designator, &scan->designators) && present(scan->firstAlgorithm);
}

// Appends the entry of `algorithm` in the scanned product, with the headers
// that applyAlgorithmHeader would give it. False, with nothing added, when
// the header readers must read it.
bool indexScannedEntry(const ProductScan& product, pugi::xml_node algorithm) {
    pugi::xml_node nodes[algorithmHeaderChildCount];
    findChildren(algorithm, kesinfo::kAlgorithmChildren, algorithmFirst, algorithmHeaderChildCount,
                 nodes);
    DesignatorRead designators = product.designators;
    if (present(nodes[aParamDesignator]) && !readDesignators(nodes[aParamDesignator], &designators))
        return false;
    static constexpr TextPiece none{"", 0};
    static constexpr TextPiece underscore{"_", 1};
    TextPiece prefix[2] = {none, none};
    if (present(nodes[aPrefix])) {
        prefix[0] = trimmedPiece(nodes[aPrefix].child_value());
    } else {
        prefix[0] = product.name;
        if (designators.kind != kesinfo::EntryKind::fixed)
            prefix[1] = underscore;
    }
    TextPiece suffix[2] = {none, none};
    if (present(nodes[aSuffix])) {
        suffix[0] = trimmedPiece(nodes[aSuffix].child_value());
    } else {
        TextPiece name = trimmedPiece(algorithm.attribute("name").value());
        if (name.length > 0) {
            suffix[0] = underscore;
            suffix[1] = name;
        }
    }
    if (designators.kind != kesinfo::EntryKind::wave)
        designators.waveMin = designators.waveMax = -1;
    return kesinfo::addComposedEntry(&lookupIndex.index, algorithm, designators.kind, prefix,
                                     suffix, designators.waveMin, designators.waveMax);
}

enum class ScanEnd { found, end, unread };

// The scan of findEntry past the indexed part, reading entries as above:
// `found` with the cursor at the first entry that `name` denotes; `end` when
// none does, with `last` the last entry; `unread` when the header readers
// must go on from the last indexed entry. `designated` follows the last
// product with paramDesignator children whose entry was indexed.
ScanEnd scanUnindexed(const char* name, int sensorId, int* value, pugi::xml_node* designated,
                      pugi::xml_node* last) {
    std::vector<kesinfo::IndexedEntry>& entries = lookupIndex.index.entries;
    thread_local std::vector<std::uint32_t> hashes;
    kesinfo::NameKeys keys = kesinfo::keysOf(name, &hashes);
    ProductScan product;
    pugi::xml_node algorithm;
    if (entries.empty()) {
        pugi::xml_node first = productsNode.child("product");
        if (!present(first) || !scanProduct(first, &product))
            return ScanEnd::unread;
        algorithm = product.firstAlgorithm;
    } else {
        *last = entries.back().algorithm;
        algorithm = last->next_sibling("algorithm");
        if (present(algorithm)) {
            scanProduct(last->parent(), &product);
        } else {
            pugi::xml_node next = last->parent().next_sibling("product");
            if (!present(next))
                return ScanEnd::end;
            if (!scanProduct(next, &product))
                return ScanEnd::unread;
            algorithm = product.firstAlgorithm;
        }
    }
    for (;;) {
        if (!indexScannedEntry(product, algorithm))
            return ScanEnd::unread;
        if (same(algorithm, product.firstAlgorithm) && product.designated)
            *designated = product.product;
        lookupIndex.lastDesignated = *designated;
        if (kesinfo::entryMayDenote(entries.back(), keys, parameterValue)) {
            moveToEntry(static_cast<std::uint32_t>(entries.size() - 1));
            if (compareAlgorithmHeader(name, sensorId, value) == 1)
                return ScanEnd::found;
        }
        *last = algorithm;
        algorithm = algorithm.next_sibling("algorithm");
        if (!present(algorithm)) {
            pugi::xml_node next = product.product.next_sibling("product");
            if (!present(next))
                return ScanEnd::end;
            if (!scanProduct(next, &product))
                return ScanEnd::unread;
            algorithm = product.firstAlgorithm;
        }
    }
}

// Leaves the state that a scan over every entry without a match leaves: the
// cursor past the end and the headers of the last entry in the scratch
// records. A product without paramDesignator children keeps the window that
// the product record held, so the record's window is that of the last product
// with such children; without any, it is -1, -1 as ever.
void settleAfterScan(pugi::xml_node designated, pugi::xml_node last) {
    if (designated) {
        productNode = designated;
        readProductHeader();
    }
    algorithmNode = last;
    productNode = last.parent();
    readProductHeader();
    readAlgorithmHeader();
    productNode = pugi::xml_node();
    algorithmNode = pugi::xml_node();
}

// The search of findProductInfo: true with the cursor at the first entry that
// `name` denotes and its parameter value in *value.
bool findEntry(const char* name, int sensorId, int* value) {
    // A catalogue whose load failed has no scratch records: the scan meets
    // the fault that it meets today.
    if (productInfo == nullptr || algorithmInfo == nullptr) {
        findFirstAlgorithmHeader();
        return compareAlgorithmHeader(name, sensorId, value) == 1;
    }
    auto compareEntry = [&](std::uint32_t number) {
        moveToEntry(number);
        return compareAlgorithmHeader(name, sensorId, value) == 1;
    };
    kesinfo::linkEntries(&lookupIndex.index);
    if (kesinfo::proposeEntries(lookupIndex.index, name, compareEntry, parameterValue))
        return true;
    const std::vector<kesinfo::IndexedEntry>& entries = lookupIndex.index.entries;
    pugi::xml_node designated = lookupIndex.lastDesignated;
    if (lookupIndex.complete) {
        settleAfterScan(designated, entries.back().algorithm);
        return false;
    }
    pugi::xml_node last;
    if (!lookupIndex.stopped) {
        switch (scanUnindexed(name, sensorId, value, &designated, &last)) {
        case ScanEnd::found:
            return true;
        case ScanEnd::end:
            lookupIndex.complete = true;
            kesinfo::compactIndex(&lookupIndex.index);
            settleAfterScan(designated, last);
            return false;
        case ScanEnd::unread:
            break;
        }
    }
    bool more = true;
    if (entries.empty()) {
        findFirstAlgorithmHeader();
        noteEntry(true, &designated);
    } else {
        moveToEntry(static_cast<std::uint32_t>(entries.size() - 1));
        more = advance(&designated, &last);
    }
    for (; more; more = advance(&designated, &last))
        if (compareAlgorithmHeader(name, sensorId, value) == 1)
            return true;
    lookupIndex.complete = !lookupIndex.stopped;
    if (lookupIndex.complete)
        kesinfo::compactIndex(&lookupIndex.index);
    settleAfterScan(designated, last);
    return false;
}

} // namespace

int findProductInfo(const char* productName, int sensorId, productInfo_str* info) {
    // A null name denotes no entry.
    if (productName == nullptr)
        return 0;
    bool defaultChlorophyll = std::strcmp(productName, "chl_ocx") == 0;
    const char* searchName = productName;
    if (defaultChlorophyll) {
        searchName = kesinfo::defaultChlorophyllName(sensorId);
        if (searchName == nullptr)
            fault("%s Line %d: need a default chlorophyll algorithm for this sensor\n", __FILE__,
                  __LINE__);
    }
    initXmlFile();
    int value = -1;
    if (!findEntry(searchName, sensorId, &value))
        return 0;
    deliverEntry(info, value);
    if (defaultChlorophyll)
        storeCopy(&info->suffix, "_ocx");
    return 1;
}

} // namespace kesinfo::steps

// ---- The exported functions ------------------------------------------------------

using kesinfo::refusedNull;

void readParamDesignator(productInfo_str* info, pugi::xml_node node) {
    catalogueCall([&] {
        if (!refusedNull(info, "readParamDesignator", "info"))
            steps::readParamDesignator(info, node);
    });
}

void readSingleRange(productInfo_str* info, pugi::xml_node node) {
    catalogueCall([&] {
        if (!refusedNull(info, "readSingleRange", "info"))
            steps::readSingleRange(info, node);
    });
}

void readRange(productInfo_str* info, pugi::xml_node node, int wave) {
    catalogueCall([&] {
        if (!refusedNull(info, "readRange", "info"))
            steps::readRange(info, node, wave);
    });
}

void readProductHeader() {
    catalogueCall([] { steps::readProductHeader(); });
}

void readProduct(int wave) {
    catalogueCall([&] { steps::readProduct(wave); });
}

void readAlgorithmHeader() {
    catalogueCall([] { steps::readAlgorithmHeader(); });
}

void readAlgorithm(int wave) {
    catalogueCall([&] { steps::readAlgorithm(wave); });
}

void initXmlFile() {
    catalogueCall([] { steps::initXmlFile(); });
}

void checkProductNode() {
    catalogueCall([] { steps::checkProductNode(); });
}

void checkAlgorithmNode() {
    catalogueCall([] { steps::checkAlgorithmNode(); });
}

void findFirstAlgorithmHeader() {
    catalogueCall([] { steps::findFirstAlgorithmHeader(); });
}

int findNextAlgorithmHeader() {
    return catalogueCall(0, [] { return steps::findNextAlgorithmHeader(); });
}

int compareAlgorithmHeader(const char* name, int sensorId, int* paramValue) {
    return catalogueCall(0, [&] {
        if (refusedNull(name, "compareAlgorithmHeader", "name") ||
            refusedNull(paramValue, "compareAlgorithmHeader", "paramValue"))
            return 0;
        return steps::compareAlgorithmHeader(name, sensorId, paramValue);
    });
}

extern "C" {

void getFirstProductInfo(productInfo_str* info) {
    // The record is needed once the catalogue is loaded: a load fault comes first.
    catalogueCall([&] {
        steps::initXmlFile();
        if (!refusedNull(info, "getFirstProductInfo", "info"))
            steps::getFirstProductInfo(info);
    });
}

int getNextProductInfo(productInfo_str* info) {
    return catalogueCall(0, [&] {
        if (refusedNull(info, "getNextProductInfo", "info"))
            return 0;
        return steps::getNextProductInfo(info);
    });
}

int findProductInfo(const char* productName, int sensorId, productInfo_str* info) {
    return catalogueCall(0, [&] {
        if (refusedNull(productName, "findProductInfo", "productName") ||
            refusedNull(info, "findProductInfo", "info"))
            return 0;
        return steps::findProductInfo(productName, sensorId, info);
    });
}

void kesinfoReload(void) {
    kesinfo::atBoundary([] {
        forgetCatalogue();
        kesinfo::resetSensorInfoState();
        kesinfo::forgetMetadataTables();
    });
}

} // extern "C"

namespace kesinfo {

void resetCatalogueState() {
    forgetCatalogue();
}

CatalogueState catalogueState() {
    return {productNode, algorithmNode, productInfo, algorithmInfo};
}

void forgetEntryReads() {
    productRead = ProductRead();
    headerRead = HeaderRead();
    algorithmChildren = AlgorithmChildren();
    productChildren = ProductChildren();
    algorithmHoldsProduct = false;
}

void dropCatalogueIndex() {
    clearLookupIndex();
}

std::size_t catalogueIndexBytes() {
    return indexBytes(lookupIndex.index);
}

const CatalogueIndex& catalogueIndex() {
    return lookupIndex.index;
}

} // namespace kesinfo

// ---- For the names the catalogue answers to (productNames.cpp) -------------------

namespace kesinfo {

bool lookUpEntry(const char* name, int sensorId) {
    steps::initXmlFile();
    int value = -1;
    return steps::findEntry(name, sensorId, &value);
}

void endCatalogueWalk() {
    endWalk();
}

} // namespace kesinfo
