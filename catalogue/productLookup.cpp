// The lookup of an entry by its full product name: the compare of a name
// with the entry at the cursor, the search through the lookup index over the
// part of the catalogue already scanned, and the cold scan past it, which
// reads from the document only what the index keeps of each entry.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "boundary.h"
#include "catalogueIndex.h"
#include "catalogueState.h"
#include "catalogueTables.h"
#include "entryReaders.h"
#include "entryRules.h"
#include "kesinfo.h"
#include "kesinfo_internal.h"
#include "threadState.h"

using namespace kesinfo::catalogue;

namespace {
// The lookup index over the entries that lookups have scanned, which goes
// with the catalogue. `complete` when every entry is in it; `stopped` when an
// entry could not be added, so that lookups scan past the indexed part.
struct LookupIndex {
    kesinfo::CatalogueIndex index;
    bool complete = false;
    bool stopped = false;
    pugi::xml_node lastDesignated; // the last indexed product with paramDesignator children
};
// Never destroyed, as all process-wide state: a thread still in a call while
// another ends the process, or an atexit handler's call, never meets a
// destroyed index.
LookupIndex& lookupIndex = *new LookupIndex;

void clearLookupIndex() {
    kesinfo::clearIndex(&lookupIndex.index);
    lookupIndex.complete = false;
    lookupIndex.stopped = false;
    lookupIndex.lastDesignated = pugi::xml_node();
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

void kesinfo::catalogue::forgetLookupIndex() {
    clearLookupIndex();
}

namespace kesinfo::steps {

int compareAlgorithmHeader(const char* name, int sensorId, int* paramValue) {
    if (algorithmInfo == nullptr || algorithmInfo->prefix == nullptr ||
        algorithmInfo->suffix == nullptr)
        return 0;
    int value = -1;
    switch (kesinfo::matchName(name, algorithmInfo->prefix, algorithmInfo->suffix,
                               kesinfo::kindOf(algorithmInfo->paramDesignator),
                               algorithmInfo->paramWaveMin, algorithmInfo->paramWaveMax, &value)) {
    case kesinfo::NameMatch::no:
        return 0;
    case kesinfo::NameMatch::ifSensorWavelength:
        if (!isSensorWavelength(sensorId, value))
            return 0;
        break;
    case kesinfo::NameMatch::yes:
        break;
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
    if (newProduct && productHeaderDesignated())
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

// What applyParamDesignators gives from the first paramDesignator child on:
// the kind of entry and the window. False for a designator that it refuses.
struct DesignatorRead {
    kesinfo::EntryKind kind = kesinfo::EntryKind::fixed;
    int waveMin = -1;
    int waveMax = -1;
};

bool readDesignators(pugi::xml_node first, DesignatorRead* read) {
    kesinfo::DesignatorReading reading;
    for (pugi::xml_node node = first; present(node); node = node.next_sibling("paramDesignator")) {
        // Trimmed into a buffer that holds every designator of the tables; a
        // longer value is none of them.
        TextPiece value = kesinfo::trimmedPiece(node.child_value());
        char designator[16];
        if (value.length >= sizeof designator)
            return false;
        std::memcpy(designator, value.text, value.length);
        designator[value.length] = '\0';
        kesinfo::DesignatorStep step = kesinfo::readDesignator(designator, &reading);
        if (step == kesinfo::DesignatorStep::illegal)
            return false;
        if (step == kesinfo::DesignatorStep::last)
            break;
    }
    *read = {kesinfo::kindOf(reading.designator), reading.waveMin, reading.waveMax};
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
    scan->name = kesinfo::trimmedPiece(product.attribute("name").value());
    scan->designated = present(designator);
    return readDesignators(designator, &scan->designators) && present(scan->firstAlgorithm);
}

// Appends the entry of `algorithm` in the scanned product, with the headers
// that applyAlgorithmHeader would give it. False, with nothing added, when
// the header readers must read it.
bool indexScannedEntry(const ProductScan& product, pugi::xml_node algorithm) {
    HeaderChildren nodes = headerChildrenOf(algorithm);
    DesignatorRead designators = product.designators;
    if (present(nodes.designator) && !readDesignators(nodes.designator, &designators))
        return false;
    TextPiece prefix[2] = {{"", 0}, {"", 0}};
    if (present(nodes.prefix))
        prefix[0] = kesinfo::trimmedPiece(nodes.prefix.child_value());
    else
        kesinfo::defaultPrefix(product.name, designators.kind, prefix);
    TextPiece suffix[2] = {{"", 0}, {"", 0}};
    if (present(nodes.suffix))
        suffix[0] = kesinfo::trimmedPiece(nodes.suffix.child_value());
    else
        kesinfo::defaultSuffix(kesinfo::trimmedPiece(algorithm.attribute("name").value()), suffix);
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
    struct ScanHashes {
        std::vector<std::uint32_t> hashes;
    };
    kesinfo::NameKeys keys =
        kesinfo::keysOf(name, &kesinfo::perThread<kesinfo::Slot::scanHashes, ScanHashes>().hashes);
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
        if (kesinfo::entryMayDenote(entries.back(), keys, kesinfo::parameterValue)) {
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
    if (kesinfo::proposeEntries(lookupIndex.index, name, compareEntry, kesinfo::parameterValue))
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
            faultNoDefaultChlorophyll();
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

namespace kesinfo::calls {

int compareAlgorithmHeader(const char* name, int sensorId, int* paramValue) {
    if (refusedNull(name, "compareAlgorithmHeader", "name") ||
        refusedNull(paramValue, "compareAlgorithmHeader", "paramValue"))
        return 0;
    return steps::compareAlgorithmHeader(name, sensorId, paramValue);
}

int findProductInfo(const char* productName, int sensorId, productInfo_str* info) {
    if (refusedNull(productName, "findProductInfo", "productName") ||
        refusedNull(info, "findProductInfo", "info"))
        return 0;
    return steps::findProductInfo(productName, sensorId, info);
}

} // namespace kesinfo::calls

namespace kesinfo {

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
