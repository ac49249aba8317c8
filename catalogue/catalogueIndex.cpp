// The lookup index's table: chains of entries by key, kept in document order.
#include "catalogueIndex.h"

#include <cstring>

namespace kesinfo {

namespace {

// The keys' bits mixed (a 32-bit finaliser) so that the low bits that pick
// a slot depend on all of them.
std::size_t slotOf(std::uint32_t key, std::size_t size) {
    key ^= key >> 16;
    key *= 0x7feb352du;
    key ^= key >> 15;
    key *= 0x846ca68bu;
    key ^= key >> 16;
    // The mask stands in for a modulo and works only for a power of two, which grow keeps: with 64
    // slots a mixed key of 130 lands in slot 2.
    return static_cast<std::size_t>(key) & (size - 1);
}

// Linear probing: returns the slot that holds the key, or the empty one where it belongs. The
// table must not be empty and must have a free slot, or the search for a new key would not end.
IndexSlot* findSlot(std::vector<IndexSlot>& slots, std::uint32_t key) {
    std::size_t size = slots.size();
    for (std::size_t at = slotOf(key, size);; at = (at + 1) & (size - 1)) {
        IndexSlot& slot = slots[at];
        if (slot.first == kNoEntry || slot.key == key)
            return &slot;
    }
}

void grow(CatalogueIndex* index) {
    std::vector<IndexSlot> old = std::move(index->slots);
    // Starts at 64 slots and doubles. Each chain's slot is placed anew because the mask has
    // changed; the entries and their links stay as they are.
    index->slots.assign(old.empty() ? 64 : old.size() * 2, IndexSlot{0, kNoEntry, kNoEntry});
    for (const IndexSlot& slot : old)
        if (slot.first != kNoEntry)
            *findSlot(index->slots, slot.key) = slot;
}

std::uint32_t hashPieces(const TextPiece (&pieces)[2], std::uint32_t hash) {
    return hashOf(pieces[1].text, pieces[1].length, hashOf(pieces[0].text, pieces[0].length, hash));
}

} // namespace

// Element i of hashes is the hash of the name's first i characters, so a name of length n leaves n
// + 1 values, from the empty prefix to the whole name.
NameKeys keysOf(const char* name, std::vector<std::uint32_t>* hashes) {
    hashes->clear();
    std::uint32_t hash = kHashBasis;
    std::size_t length = 0;
    for (; name[length] != '\0'; ++length) {
        hashes->push_back(hash);
        hash = hashStep(hash, name[length]);
    }
    hashes->push_back(hash);
    return {name, length, *hashes};
}

void clearIndex(CatalogueIndex* index) {
    // Swapped with empty vectors so that the memory goes with the catalogue.
    std::vector<IndexedEntry>().swap(index->entries);
    std::vector<IndexSlot>().swap(index->slots);
    // Both counts go back to zero with the vectors, so that linkEntries starts again at the first
    // entry.
    index->chains = 0;
    index->linked = 0;
}

void compactIndex(CatalogueIndex* index) {
    // Chains link entries by number, not by pointer, so moving them to a smaller block breaks
    // nothing.
    index->entries.shrink_to_fit();
}

// Gives the number of the chain's first entry, or kNoEntry. Entries added since the last
// linkEntries are not found yet.
std::uint32_t chainOf(const CatalogueIndex& index, std::uint32_t key) {
    std::size_t size = index.slots.size();
    if (size == 0)
        return kNoEntry;
    for (std::size_t at = slotOf(key, size);; at = (at + 1) & (size - 1)) {
        const IndexSlot& slot = index.slots[at];
        if (slot.first == kNoEntry || slot.key == key)
            return slot.first;
    }
}

bool addEntry(CatalogueIndex* index, pugi::xml_node algorithm, const char* prefix,
              const char* suffix, const char* designator, int waveMin, int waveMax) {
    return addComposedEntry(index, algorithm, kindOf(designator),
                            {{prefix, std::strlen(prefix)}, {"", 0}},
                            {{suffix, std::strlen(suffix)}, {"", 0}}, waveMin, waveMax);
}

bool addComposedEntry(CatalogueIndex* index, pugi::xml_node algorithm, EntryKind kind,
                      const TextPiece (&prefix)[2], const TextPiece (&suffix)[2], int waveMin,
                      int waveMax) {
    // This runs for every entry a cold lookup passes.
    std::size_t prefixLength = prefix[0].length + prefix[1].length;
    std::size_t suffixLength = suffix[0].length + suffix[1].length;
    // Refused entries leave the index unchanged. The size test keeps kNoEntry from becoming an
    // entry's number, as it marks the end of a chain.
    if (prefixLength > kMaxLength || suffixLength > kMaxLength || index->entries.size() >= kNoEntry)
        return false;
    IndexedEntry entry{};
    entry.kind = kind;
    std::uint32_t prefixHash = hashPieces(prefix, kHashBasis);
    if (kind == EntryKind::fixed) {
        // A fixed name is keyed by prefix and suffix together, with the mark setting it apart from
        // prefix keys; other kinds are keyed by the prefix alone and keep the suffix's hash beside
        // it.
        entry.key = hashPieces(suffix, prefixHash) ^ kFixedKeyMark;
    } else {
        entry.key = prefixHash;
        entry.suffixHash = hashPieces(suffix, kHashBasis);
    }
    entry.algorithm = algorithm;
    entry.prefixLength = static_cast<std::uint32_t>(prefixLength);
    entry.suffixLength = static_cast<std::uint32_t>(suffixLength);
    // The designator table's windows fit 16 bits; a bound that did not would
    // be widened, which only lets more names through to the real compare.
    entry.waveMin = waveMin < -32768 || waveMin > 32767 ? std::int16_t{-32768}
                                                        : static_cast<std::int16_t>(waveMin);
    // A plain cast could wrap a bound of 40000 to -25536 and wrongly shut names out.
    entry.waveMax = waveMax < -32768 || waveMax > 32767 ? std::int16_t{32767}
                                                        : static_cast<std::int16_t>(waveMax);
    entry.next = kNoEntry;

    index->entries.push_back(entry);
    return true;
}

void linkEntries(CatalogueIndex* index) {
    std::vector<IndexedEntry>& entries = index->entries;
    // Resumes after the entries linked before, so it can be called again as more are added.
    for (std::size_t n = index->linked; n < entries.size(); ++n) {
        // Keeps the table at most half full, which guarantees the free slot that probing stops at:
        // 64 slots take 32 chains, and the next entry doubles them.
        if ((index->chains + 1) * 2 > index->slots.size())
            grow(index);
        auto number = static_cast<std::uint32_t>(n);
        IndexSlot* slot = findSlot(index->slots, entries[n].key);
        if (slot->first == kNoEntry) {
            slot->key = entries[n].key;
            slot->first = number;
            ++index->chains;
        } else {
            // Appending at the tail keeps a chain in the order of adding, and last makes that one
            // step however long the chain is.
            entries[slot->last].next = number;
        }
        slot->last = number;
    }
    index->linked = entries.size();
}

std::size_t indexBytes(const CatalogueIndex& index) {
    // Counts capacity rather than size, so the spare room that compactIndex gives back shows up
    // here.
    return index.entries.capacity() * sizeof(IndexedEntry) +
           index.slots.capacity() * sizeof(IndexSlot);
}

} // namespace kesinfo
