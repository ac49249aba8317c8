// The product catalogue's state and cursor: the parsed product.xml, which is
// loaded once and forgotten on reload, the cursor over its entries (each
// product with each of its algorithms), the two scratch records that the
// entry readers fill, and the walk. Every catalogue fault that names a source
// line is raised here, so that the messages name this unit.
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "boundary.h"
#include "catalogueIndex.h"
#include "catalogueState.h"
#include "catalogueTables.h"
#include "dataFile.h"
#include "dataRoot.h"
#include "entryReaders.h"
#include "kesinfo.h"
#include "kesinfo_internal.h"
#include "productNames.h"

using kesinfo::fault;
using namespace kesinfo::catalogue;

namespace steps = kesinfo::steps;

namespace {

// The document is constructed empty when the library is loaded; nothing is
// read before the first catalogue call. It is never destroyed, not even at
// process exit, so that a thread still in a call while another ends the
// process never reads a destroyed object; it stays reachable through this
// reference.
pugi::xml_document& rootNode = *new pugi::xml_document;
bool productInitialized = false;

constexpr const char* catalogueTail = kesinfo::kCatalogueTail;

} // namespace

namespace kesinfo::catalogue {

// Static storage with static initialisation: empty handles, no records.
pugi::xml_node productsNode;
pugi::xml_node productNode;
pugi::xml_node algorithmNode;
productInfo_str* productInfo = nullptr;
productInfo_str* algorithmInfo = nullptr;
char productXMLFileName[1024];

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
    forgetLookupIndex();
}

// Moves the cursor past the last entry, where the walk returns 0 until it is
// started again.
void endWalk() {
    productNode = pugi::xml_node();
    algorithmNode = pugi::xml_node();
}

void faultIllegalDesignator(const char* value) {
    fault("%s Line %d: \"paramDesignator\" node has illegal value \"%s\" in file %s\n", __FILE__,
          __LINE__, value, productXMLFileName);
}

void faultNoDefaultChlorophyll() {
    fault("%s Line %d: need a default chlorophyll algorithm for this sensor\n", __FILE__, __LINE__);
}

} // namespace kesinfo::catalogue

namespace {

// Reads the header of the product at the cursor and moves to its first algorithm.
void enterProduct() {
    steps::readProductHeader();
    algorithmNode = firstAlgorithmOfProduct();
    if (!algorithmNode)
        fault("%s Line %d: could not find first algorithm tag for product=%s in XML file = %s\n",
              __FILE__, __LINE__, productInfo->productName, productXMLFileName);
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
    const char* dataRoot = kesinfo::dataRoot();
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

} // namespace

namespace kesinfo::steps {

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

void getFirstProductInfo(productInfo_str* info) {
    initXmlFile();
    {
        ReadingFully fully;
        findFirstAlgorithmHeader();
    }
    deliverEntry(info, -1);
}

int getNextProductInfo(productInfo_str* info) {
    {
        ReadingFully fully;
        if (!findNextAlgorithmHeader())
            return 0;
    }
    deliverEntry(info, -1);
    return 1;
}

void walkEntries(const std::function<void(const productInfo_str&)>& visit) {
    initXmlFile();
    {
        ReadingFully fully;
        findFirstAlgorithmHeader();
    }
    for (;;) {
        readProduct(-1);
        readAlgorithm(-1);
        visit(*algorithmInfo);
        ReadingFully fully;
        if (!findNextAlgorithmHeader())
            return;
    }
}

} // namespace kesinfo::steps

namespace {

// The scratch records the readers fill exist only while a catalogue is loaded.
void refuseUnloaded(const char* step) {
    if (!productInitialized || productInfo == nullptr || algorithmInfo == nullptr)
        fault("-E- %s Line %d: %s: the catalogue is not loaded\n", __FILE__, __LINE__, step);
}

} // namespace

namespace kesinfo::calls {

void readProductHeader() {
    refuseUnloaded("readProductHeader");
    steps::readProductHeader();
}

void readProduct(int wave) {
    refuseUnloaded("readProduct");
    steps::readProduct(wave);
}

void readAlgorithmHeader() {
    refuseUnloaded("readAlgorithmHeader");
    steps::readAlgorithmHeader();
}

void readAlgorithm(int wave) {
    refuseUnloaded("readAlgorithm");
    steps::readAlgorithm(wave);
}

void getFirstProductInfo(productInfo_str* info) {
    // The record is needed once the catalogue is loaded: a load fault comes first.
    steps::initXmlFile();
    if (!refusedNull(info, "getFirstProductInfo", "info"))
        steps::getFirstProductInfo(info);
}

int getNextProductInfo(productInfo_str* info) {
    if (refusedNull(info, "getNextProductInfo", "info"))
        return 0;
    return steps::getNextProductInfo(info);
}

} // namespace kesinfo::calls

namespace kesinfo {

void resetCatalogueState() {
    forgetCatalogue();
}

CatalogueState catalogueState() {
    return {productNode, algorithmNode, productInfo, algorithmInfo};
}

// For the names the catalogue answers to (productNames.cpp).
void endCatalogueWalk() {
    catalogue::endWalk();
}

} // namespace kesinfo
