// The product catalogue: the parsed product.xml and its cursor, the readers
// that merge a product element and one of its algorithm elements into one
// record, the walk over every entry, and the lookup of an entry by its full
// product name. All catalogue state is private to this unit.
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "boundary.h"
#include "catalogueTables.h"
#include "descriptionTemplate.h"
#include "kesinfo.h"
#include "kesinfo_catalogue.hpp"
#include "kesinfo_internal.h"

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
// is constructed empty when the library is loaded and destroyed at process
// exit; nothing is read before the first catalogue call.
pugi::xml_document rootNode;
pugi::xml_node productsNode;
pugi::xml_node productNode;
pugi::xml_node algorithmNode;
productInfo_str* productInfo = nullptr;
productInfo_str* algorithmInfo = nullptr;
char productXMLFileName[1024];
bool productInitialized = false;

constexpr double unsetFillValue = -32767;
constexpr const char* catalogueTail = "/common/product.xml";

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

// Makes room for a string of `length` characters in *field. The field's block
// is kept when it is long enough: the header readers run for every entry that
// a walk or lookup passes, and reusing the blocks spares each entry several
// allocations and releases. The old text stays in place; a text stored into the
// field must therefore not lie in the field's own block.
char* reserve(char** field, std::size_t length) {
    if (*field == nullptr || std::strlen(*field) < length)
        store(field, static_cast<char*>(kesinfo::allocate(length + 1, "productInfo string")));
    (*field)[length] = '\0';
    return *field;
}

void storeCopy(char** field, const char* text) {
    std::size_t length = std::strlen(text);
    std::memmove(reserve(field, length), text, length);
}

// Stores `text` trimmed as trimBlanks trims it; most catalogue texts have no
// white space at their ends, and those skip the trimming pass.
void storeTrimmed(char** field, const char* text) {
    std::size_t length = std::strlen(text);
    char* copy = reserve(field, length);
    std::memmove(copy, text, length);
    if (length > 0 && (kesinfo::isCSpace(copy[0]) || kesinfo::isCSpace(copy[length - 1])))
        kesinfo::trimInPlace(copy);
}

// Stores `first` followed by `second`, composed at its full length: a name of
// any length gives its whole default prefix or suffix, and no fixed buffer can
// be overrun.
void storeJoined(char** field, const char* first, const char* second) {
    std::size_t firstLength = std::strlen(first);
    std::size_t secondLength = std::strlen(second);
    char* text = reserve(field, firstLength + secondLength);
    std::memmove(text, first, firstLength);
    std::memmove(text + firstLength, second, secondLength);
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

// Sets the text field from the element's child of that name, when present.
void readText(char** field, pugi::xml_node element, const char* name) {
    pugi::xml_node child = element.child(name);
    if (child)
        storeTrimmed(field, child.child_value());
}

void readDecimal(double* field, pugi::xml_node element, const char* name) {
    pugi::xml_node child = element.child(name);
    if (child)
        *field = std::atof(child.child_value());
}

// readParamDesignator from the first paramDesignator child on, so that the
// algorithm header, which finds that child in its one pass over the children,
// need not search for it again.
void applyParamDesignators(productInfo_str* info, pugi::xml_node first) {
    if (!first)
        return;
    storeCopy(&info->paramDesignator, "none");
    info->paramWaveMin = -1;
    info->paramWaveMax = -1;
    for (pugi::xml_node node = first; node; node = node.next_sibling("paramDesignator")) {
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
void readType(productInfo_str* info, pugi::xml_node element) {
    pugi::xml_node type = element.child("type");
    if (!type)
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

void readReferenceAndComment(productInfo_str* info, pugi::xml_node element) {
    readText(&info->reference, element, "reference");
    readText(&info->comment, element, "comment");
}

// The children that the algorithm header needs, found in one pass.
struct AlgorithmHeaderNodes {
    pugi::xml_node paramDesignator;
    pugi::xml_node prefix;
    pugi::xml_node suffix;
};

AlgorithmHeaderNodes findAlgorithmHeaderNodes(pugi::xml_node algorithm) {
    AlgorithmHeaderNodes nodes;
    for (pugi::xml_node child = algorithm.first_child(); child; child = child.next_sibling()) {
        const char* name = child.name();
        pugi::xml_node* slot = nullptr;
        if (name[0] == 'p')
            slot = std::strcmp(name, "paramDesignator") == 0 ? &nodes.paramDesignator
                   : std::strcmp(name, "prefix") == 0        ? &nodes.prefix
                                                             : nullptr;
        else if (name[0] == 's' && std::strcmp(name, "suffix") == 0)
            slot = &nodes.suffix;
        if (slot != nullptr && !*slot)
            *slot = child;
    }
    return nodes;
}

// The full read of the entry at the cursor, handed to the caller.
void deliverEntry(productInfo_str* info, int wave) {
    steps::readProduct(wave);
    steps::readAlgorithm(wave);
    kesinfo::copyRecord(info, algorithmInfo);
}

// Reads the header of the product at the cursor and moves to its first algorithm.
void enterProduct() {
    steps::readProductHeader();
    algorithmNode = productNode.child("algorithm");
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
    return kesinfo::atBoundary(noAnswer, [&] {
        try {
            return body();
        } catch (...) {
            endWalk();
            throw;
        }
    });
}

template <typename Body> void catalogueCall(Body&& body) {
    catalogueCall(0, [&] {
        body();
        return 0;
    });
}

// Loads all or nothing: a load that fails leaves the catalogue unloaded, so
// that the next call tries again and reports the cause it then meets.
void loadCatalogueSteps();

void loadCatalogue() {
    try {
        loadCatalogueSteps();
    } catch (...) {
        forgetCatalogue();
        throw;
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
    pugi::xml_parse_result result = rootNode.load_file(productXMLFileName);
    if (!result)
        fault("%s Line %d: could not open product XML file = %s\n    %s", __FILE__, __LINE__,
              productXMLFileName, result.description());
    productsNode = rootNode.child("products");
    if (!productsNode)
        fault("%s Line %d: could not find products tag in XML file = %s\n", __FILE__, __LINE__,
              productXMLFileName);
    for (productInfo_str** scratch : {&productInfo, &algorithmInfo}) {
        *scratch = static_cast<productInfo_str*>(
            kesinfo::allocate(sizeof(productInfo_str), "productInfo"));
        std::memset(*scratch, 0, sizeof(productInfo_str));
        kesinfo::clearRecord(*scratch);
    }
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

} // namespace

namespace kesinfo::steps {

// ---- Entry readers ---------------------------------------------------------

void readParamDesignator(productInfo_str* info, pugi::xml_node node) {
    applyParamDesignators(info, node.child("paramDesignator"));
}

void readSingleRange(productInfo_str* info, pugi::xml_node node) {
#define KESINFO_CATALOGUE_CHILD(parent, name, kind, occurs) KESINFO_RANGE_##parent(name)
#define KESINFO_RANGE_Range(name) readDecimal(&info->name, node, #name);
#define KESINFO_RANGE_Product(name)
#define KESINFO_RANGE_Algorithm(name)
#include "catalogueElements.def"
#undef KESINFO_RANGE_Range
#undef KESINFO_RANGE_Product
#undef KESINFO_RANGE_Algorithm
#undef KESINFO_CATALOGUE_CHILD
}

void readRange(productInfo_str* info, pugi::xml_node node, int wave) {
    for (pugi::xml_node range : node.children("range"))
        if (!range.attribute("min") && !range.attribute("max"))
            steps::readSingleRange(info, range);
    for (pugi::xml_node range : node.children("range")) {
        pugi::xml_attribute min = range.attribute("min");
        pugi::xml_attribute max = range.attribute("max");
        if (min && max && min.as_int() <= wave && max.as_int() >= wave) {
            steps::readSingleRange(info, range);
            return;
        }
    }
}

void readProductHeader() {
    storeTrimmed(&productInfo->productName, productNode.attribute("name").value());
    storeCopy(&productInfo->paramDesignator, "none");
    steps::readParamDesignator(productInfo, productNode);
}

void readProduct(int wave) {
    kesinfo::clearRecord(productInfo);
    storeTrimmed(&productInfo->productName, productNode.attribute("name").value());
    // The required children, in the order of the table: a product without
    // units is reported as such even when it lacks a category too.
    for (const kesinfo::CatalogueChild& child : kesinfo::kProductChildren)
        if (child.occurs == kesinfo::ChildOccurs::Required && !productNode.child(child.name))
            fault("-E- Need to define \"%s\" in product \"%s\" in product.xml\n", child.name,
                  productInfo->productName);
    readText(&productInfo->standardName, productNode, "standardName");
    readText(&productInfo->units, productNode, "units");
    readText(&productInfo->palette, productNode, "palette");
    readText(&productInfo->category, productNode, "category");
    readText(&productInfo->displayScale, productNode, "displayScale");
    readType(productInfo, productNode);
    readReferenceAndComment(productInfo, productNode);
    steps::readParamDesignator(productInfo, productNode);
    if (!isNone(productInfo->paramDesignator))
        productInfo->prod_ix = wave;
    steps::readRange(productInfo, productNode, wave);
}

void readAlgorithmHeader() {
    // The product's header, copied as copyProductInfoHeader copies it, but into
    // the blocks that the fields already hold.
    storeCopy(&algorithmInfo->productName, productInfo->productName);
    storeCopy(&algorithmInfo->paramDesignator, productInfo->paramDesignator);
    algorithmInfo->paramWaveMin = productInfo->paramWaveMin;
    algorithmInfo->paramWaveMax = productInfo->paramWaveMax;
    AlgorithmHeaderNodes nodes = findAlgorithmHeaderNodes(algorithmNode);
    storeTrimmed(&algorithmInfo->algorithmName, algorithmNode.attribute("name").value());
    applyParamDesignators(algorithmInfo, nodes.paramDesignator);
    if (nodes.prefix)
        storeTrimmed(&algorithmInfo->prefix, nodes.prefix.child_value());
    else
        storeJoined(&algorithmInfo->prefix, algorithmInfo->productName,
                    isNone(algorithmInfo->paramDesignator) ? "" : "_");
    if (nodes.suffix)
        storeTrimmed(&algorithmInfo->suffix, nodes.suffix.child_value());
    else if (algorithmInfo->algorithmName[0] != '\0')
        storeJoined(&algorithmInfo->suffix, "_", algorithmInfo->algorithmName);
    else
        storeCopy(&algorithmInfo->suffix, "");
}

void readAlgorithm(int wave) {
    kesinfo::copyRecord(algorithmInfo, productInfo);
    readAlgorithmHeader();
    algorithmInfo->cat_ix = std::atoi(algorithmNode.child("cat_ix").child_value());
    pugi::xml_node rank = algorithmNode.child("rank");
    if (rank)
        algorithmInfo->rank = std::atoi(rank.child_value());
    readText(&algorithmInfo->units, algorithmNode, "units");
    readDecimal(&algorithmInfo->fillValue, algorithmNode, "fillValue");
    for (const kesinfo::CatalogueChild& child : kesinfo::kAlgorithmChildren)
        if (child.occurs == kesinfo::ChildOccurs::Required && !algorithmNode.child(child.name))
            fault("-E- Need to define \"%s\" in product \"%s_%s\" in product.xml\n", child.name,
                  productInfo->productName, algorithmInfo->algorithmName);
    pugi::xml_node description = algorithmNode.child("description");
    // The trimmed template is kept at its full length rather than in a fixed
    // buffer, so a long description is neither cut nor able to overflow.
    storeTrimmed(&algorithmInfo->titleFormat, description.child_value());
    if (isNone(algorithmInfo->paramDesignator)) {
        pugi::xml_node prodIx = algorithmNode.child("prod_ix");
        if (prodIx)
            algorithmInfo->prod_ix = std::atoi(prodIx.child_value());
        storeCopy(&algorithmInfo->description, algorithmInfo->titleFormat);
    } else {
        algorithmInfo->prod_ix = wave;
        store(&algorithmInfo->description,
              kesinfo::expandDescription(algorithmInfo->titleFormat, wave));
    }
    readReferenceAndComment(algorithmInfo, algorithmNode);
    readType(algorithmInfo, algorithmNode);
    steps::readRange(algorithmInfo, algorithmNode, wave);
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
    if (!algorithmNode) {
        productNode = productNode.next_sibling("product");
        if (!productNode)
            return 0;
        enterProduct();
    }
    readAlgorithmHeader();
    return 1;
}

// ---- Walk --------------------------------------------------------------------

void getFirstProductInfo(productInfo_str* info) {
    initXmlFile();
    findFirstAlgorithmHeader();
    deliverEntry(info, -1);
}

int getNextProductInfo(productInfo_str* info) {
    if (!findNextAlgorithmHeader())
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
    // A middle part longer than the 511 characters of the working buffer does
    // not match: cutting it could turn it into a different number.
    std::size_t middleLength = restLength - suffixLength;
    char middle[512];
    if (middleLength >= sizeof middle)
        return 0;
    std::memcpy(middle, rest, middleLength);
    middle[middleLength] = '\0';
    if (!kesinfo::validInt(middle))
        return 0;
    int value = std::atoi(middle);
    if (std::strcmp(algorithmInfo->paramDesignator, "wave") == 0) {
        if (value < algorithmInfo->paramWaveMin || value > algorithmInfo->paramWaveMax)
            return 0;
        if (!isSensorWavelength(sensorId, value))
            return 0;
    }
    *paramValue = value;
    return 1;
}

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
    findFirstAlgorithmHeader();
    int value = -1;
    while (!compareAlgorithmHeader(searchName, sensorId, &value))
        if (!findNextAlgorithmHeader())
            return 0;
    deliverEntry(info, value);
    if (defaultChlorophyll)
        storeCopy(&info->suffix, "_ocx");
    return 1;
}

} // namespace kesinfo::steps

// ---- The exported functions ------------------------------------------------------

void readParamDesignator(productInfo_str* info, pugi::xml_node node) {
    catalogueCall([&] { steps::readParamDesignator(info, node); });
}

void readSingleRange(productInfo_str* info, pugi::xml_node node) {
    catalogueCall([&] { steps::readSingleRange(info, node); });
}

void readRange(productInfo_str* info, pugi::xml_node node, int wave) {
    catalogueCall([&] { steps::readRange(info, node, wave); });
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
    return catalogueCall(0,
                         [&] { return steps::compareAlgorithmHeader(name, sensorId, paramValue); });
}

extern "C" {

void getFirstProductInfo(productInfo_str* info) {
    catalogueCall([&] { steps::getFirstProductInfo(info); });
}

int getNextProductInfo(productInfo_str* info) {
    return catalogueCall(0, [&] { return steps::getNextProductInfo(info); });
}

int findProductInfo(const char* productName, int sensorId, productInfo_str* info) {
    return catalogueCall(0, [&] { return steps::findProductInfo(productName, sensorId, info); });
}

void kesinfoReload(void) {
    kesinfo::atBoundary([] {
        forgetCatalogue();
        kesinfo::resetSensorInfoState();
    });
}

} // extern "C"

namespace kesinfo {

void resetCatalogueState() {
    forgetCatalogue();
}

} // namespace kesinfo
