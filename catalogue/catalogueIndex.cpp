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
    return static_cast<std::size_t>(key) & (size - 1);
}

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
    index->slots.assign(old.empty() ? 64 : old.size() * 2, IndexSlot{0, kNoEntry, kNoEntry});
    for (const IndexSlot& slot : old)
        if (slot.first != kNoEntry)
            *findSlot(index->slots, slot.key) = slot;
}

EntryKind kindOf(const char* designator) {
    if (designator[0] == 'n' && std::strcmp(designator, "none") == 0)
        return EntryKind::fixed;
    return designator[0] == 'w' && std::strcmp(designator, "wave") == 0 ? EntryKind::wave
                                                                        : EntryKind::number;
}

} // namespace

void clearIndex(CatalogueIndex* index) {
    // Swapped with empty vectors so that the memory goes with the catalogue.
    std::vector<IndexedEntry>().swap(index->entries);
    std::vector<IndexSlot>().swap(index->slots);
    index->chains = 0;
    index->linked = 0;
}

void compactIndex(CatalogueIndex* index) {
    index->entries.shrink_to_fit();
}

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
    // Hashed and measured in one pass each: this runs for every entry a cold
    // lookup passes.
    IndexedEntry entry{};
    entry.kind = kindOf(designator);
    std::size_t prefixLength = 0;
    std::uint32_t hash = kHashBasis;
    for (; prefix[prefixLength] != '\0'; ++prefixLength)
        hash = hashStep(hash, prefix[prefixLength]);
    entry.key = hash;
    std::size_t suffixLength = 0;
    if (entry.kind != EntryKind::fixed)
        hash = kHashBasis;
    for (; suffix[suffixLength] != '\0'; ++suffixLength)
        hash = hashStep(hash, suffix[suffixLength]);
    if (entry.kind == EntryKind::fixed)
        entry.key = hash ^ kFixedKeyMark;
    else
        entry.suffixHash = hash;
    if (prefixLength > kMaxLength || suffixLength > kMaxLength || index->entries.size() >= kNoEntry)
        return false;
    entry.algorithm = algorithm;
    entry.prefixLength = static_cast<std::uint32_t>(prefixLength);
    entry.suffixLength = static_cast<std::uint32_t>(suffixLength);
    // The designator table's windows fit 16 bits; a bound that did not would
    // be widened, which only lets more names through to the real compare.
    entry.waveMin = waveMin < -32768 || waveMin > 32767 ? std::int16_t{-32768}
                                                        : static_cast<std::int16_t>(waveMin);
    entry.waveMax = waveMax < -32768 || waveMax > 32767 ? std::int16_t{32767}
                                                        : static_cast<std::int16_t>(waveMax);
    entry.next = kNoEntry;

    index->entries.push_back(entry);
    return true;
}

void linkEntries(CatalogueIndex* index) {
    std::vector<IndexedEntry>& entries = index->entries;
    for (std::size_t n = index->linked; n < entries.size(); ++n) {
        if ((index->chains + 1) * 2 > index->slots.size())
            grow(index);
        auto number = static_cast<std::uint32_t>(n);
        IndexSlot* slot = findSlot(index->slots, entries[n].key);
        if (slot->first == kNoEntry) {
            slot->key = entries[n].key;
            slot->first = number;
            ++index->chains;
        } else {
            entries[slot->last].next = number;
        }
        slot->last = number;
    }
    index->linked = entries.size();
}

std::size_t indexBytes(const CatalogueIndex& index) {
    return index.entries.capacity() * sizeof(IndexedEntry) +
           index.slots.capacity() * sizeof(IndexSlot);
}

} // namespace kesinfo
