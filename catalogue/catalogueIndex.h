// The lookup index over the part of the catalogue that lookups have scanned:
// every entry by the key its name is found by, in document order. A fixed
// name (designator "none") is keyed by the whole of prefix and suffix; a
// parameterised entry by its prefix, with its suffix, kind and window kept to
// refuse most names without reading the entry again.
//
// The index only proposes entries: it never decides a match. Hashes can
// collide, so every entry it proposes is compared for real by the caller.
#ifndef KESINFO_CATALOGUE_INDEX_H
#define KESINFO_CATALOGUE_INDEX_H

#include <cstddef>
#include <cstdint>
#include <pugixml.hpp>
#include <vector>

#include "entryRules.h"
#include "kesinfo.h"
#include "threadState.h"

namespace kesinfo {

struct IndexedEntry {
    pugi::xml_node algorithm; // its product is the parent
    std::uint32_t key;        // hash of the fixed name, or of the prefix
    std::uint32_t next;       // the next entry with the same key, in document order
    std::uint32_t suffixHash;
    std::uint32_t prefixLength;
    std::uint32_t suffixLength;
    std::int16_t waveMin;
    std::int16_t waveMax;
    EntryKind kind;
};

// Chains of entries by key: open addressing, linear probing. The key is kept
// in the slot so that probing touches the table alone.
struct IndexSlot {
    std::uint32_t key;
    std::uint32_t first;
    std::uint32_t last;
};

// Entries are appended as a scan passes them, which costs little more than
// the scan; they join their chains when a lookup next consults the index, so
// that a single cold lookup does not pay for the table.
struct CatalogueIndex {
    std::vector<IndexedEntry> entries; // entry n is the catalogue's entry n
    std::vector<IndexSlot> slots;      // a power of two in size, at most half used
    std::size_t chains = 0;
    std::size_t linked = 0; // the entries before this one are in their chains
};

void clearIndex(CatalogueIndex* index);

// Links the entries appended since the last call into their chains.
void linkEntries(CatalogueIndex* index);

// Gives back the room kept for entries to come, once every entry is in.
void compactIndex(CatalogueIndex* index);

// Appends the next entry of the catalogue, whose headers are `prefix`,
// `suffix`, `designator` and the window. False, with nothing added, for an
// entry the index cannot hold (a prefix or suffix of 4 GiB or more, or the
// 4,294,967,295th entry): lookups then scan past the indexed part as before.
bool addEntry(CatalogueIndex* index, pugi::xml_node algorithm, const char* prefix,
              const char* suffix, const char* designator, int waveMin, int waveMax);

// addEntry for a prefix and a suffix each given as the two pieces that
// compose them (the second may be empty), as a scan reads them from the
// document without composing them: the entry is the one that addEntry makes
// of the composed texts.
bool addComposedEntry(CatalogueIndex* index, pugi::xml_node algorithm, EntryKind kind,
                      const TextPiece (&prefix)[2], const TextPiece (&suffix)[2], int waveMin,
                      int waveMax);

// The hashes of every prefix of a name, the whole name's last, by which
// entries are looked for.
struct NameKeys {
    const char* name;
    std::size_t length;
    const std::vector<std::uint32_t>& prefixHashes;
};

// The keys of `name`, held in `hashes`.
NameKeys keysOf(const char* name, std::vector<std::uint32_t>* hashes);

// Whether `entry` may be denoted by the name of `keys`: false only when the
// compare of the entry's headers with the name certainly fails.
template <typename ParameterValue>
bool entryMayDenote(const IndexedEntry& entry, const NameKeys& keys, ParameterValue parameterValue);

// Calls `propose(entry)` for the indexed entries that `name` may denote, in
// document order, until it returns true; returns whether one did. An entry
// not proposed cannot be denoted by `name`. Only linked entries are proposed.
// `parameterValue(middle, length, &value)` tells whether a middle part is a parameter value, as the
// compare would read it.
template <typename Propose, typename ParameterValue>
bool proposeEntries(const CatalogueIndex& index, const char* name, Propose propose,
                    ParameterValue parameterValue);

// The bytes the index holds, for the benchmarks.
std::size_t indexBytes(const CatalogueIndex& index);

// For tests and benchmarks: the catalogue's cursor and scratch records as the
// last call left them, and the bytes that its lookup index holds.
struct CatalogueState {
    pugi::xml_node product;
    pugi::xml_node algorithm;
    const productInfo_str* productRecord;
    const productInfo_str* algorithmRecord;
};
CatalogueState catalogueState();
std::size_t catalogueIndexBytes();
// The lookup index as lookups left it.
const CatalogueIndex& catalogueIndex();
// Drops the lookup index and keeps the catalogue, so that lookups build it anew.
void dropCatalogueIndex();
// Forgets which product the product record holds a full read of, and which
// algorithm's header the algorithm record holds, so that the next full read
// reads everything.
void forgetEntryReads();

// ---- Implementation of the template ------------------------------------------

constexpr std::uint32_t kNoEntry = 0xffffffffu;
constexpr std::size_t kMaxLength = 0x7fffffffu;
constexpr std::uint32_t kHashBasis = 2166136261u;
// Fixed names and prefixes are kept in separate chains even when equal.
constexpr std::uint32_t kFixedKeyMark = 0x5bd1e995u;

inline std::uint32_t hashStep(std::uint32_t hash, char c) {
    return (hash ^ static_cast<unsigned char>(c)) * 16777619u;
}

inline std::uint32_t hashOf(const char* text, std::size_t length, std::uint32_t hash = kHashBasis) {
    for (std::size_t i = 0; i < length; ++i)
        hash = hashStep(hash, text[i]);
    return hash;
}

// The first entry of the chain of `key`, or kNoEntry.
std::uint32_t chainOf(const CatalogueIndex& index, std::uint32_t key);

namespace detail {

// Whether an entry met in a chain may be denoted by `name` of `length`,
// whose prefix hashes are `prefixHashes`; compares only what the index keeps.
template <typename ParameterValue>
bool mayDenote(const IndexedEntry& entry, bool fixedChain, const char* name, std::size_t length,
               const std::vector<std::uint32_t>& prefixHashes, ParameterValue parameterValue) {
    if (fixedChain)
        return entry.kind == EntryKind::fixed &&
               std::size_t{entry.prefixLength} + entry.suffixLength == length;
    if (entry.kind == EntryKind::fixed ||
        length <= std::size_t{entry.prefixLength} + entry.suffixLength ||
        prefixHashes[entry.prefixLength] != entry.key)
        return false;
    if (hashOf(name + length - entry.suffixLength, entry.suffixLength) != entry.suffixHash)
        return false;
    int value = 0;
    if (!parameterValue(name + entry.prefixLength, length - entry.prefixLength - entry.suffixLength,
                        &value))
        return false;
    return entry.kind != EntryKind::wave || (value >= entry.waveMin && value <= entry.waveMax);
}

} // namespace detail

template <typename ParameterValue>
bool entryMayDenote(const IndexedEntry& entry, const NameKeys& keys,
                    ParameterValue parameterValue) {
    if (entry.kind == EntryKind::fixed &&
        entry.key != (keys.prefixHashes[keys.length] ^ kFixedKeyMark))
        return false;
    return detail::mayDenote(entry, entry.kind == EntryKind::fixed, keys.name, keys.length,
                             keys.prefixHashes, parameterValue);
}

template <typename Propose, typename ParameterValue>
bool proposeEntries(const CatalogueIndex& index, const char* name, Propose propose,
                    ParameterValue parameterValue) {
    if (index.entries.empty())
        return false;
    // Per-thread storage, kept between calls so that a lookup allocates
    // nothing once the thread has met its longest name.
    struct Position {
        std::uint32_t entry;
        bool fixed;
    };
    struct Scratch {
        std::vector<std::uint32_t> hashes;
        std::vector<Position> positions;
    };
    Scratch& scratch = perThread<Slot::indexScratch, Scratch>();
    NameKeys keys = keysOf(name, &scratch.hashes);
    const std::vector<std::uint32_t>& prefixHashes = keys.prefixHashes;
    std::size_t length = keys.length;
    std::uint32_t hash = prefixHashes[length];

    // One position per chain that may hold a candidate; the chains are merged
    // by entry number so that candidates come in document order.
    std::vector<Position>& positions = scratch.positions;
    positions.clear();
    auto addChain = [&](std::uint32_t key, bool fixed) {
        std::uint32_t first = chainOf(index, key);
        if (first == kNoEntry)
            return;
        for (const Position& p : positions)
            if (index.entries[p.entry].key == key && p.fixed == fixed)
                return; // two prefixes of the name with the same hash
        positions.push_back({first, fixed});
    };
    addChain(hash ^ kFixedKeyMark, true);
    for (std::size_t prefix = 0; prefix < length; ++prefix)
        addChain(prefixHashes[prefix], false);

    while (!positions.empty()) {
        std::size_t least = 0;
        for (std::size_t i = 1; i < positions.size(); ++i)
            if (positions[i].entry < positions[least].entry)
                least = i;
        Position& at = positions[least];
        std::uint32_t number = at.entry;
        const IndexedEntry& entry = index.entries[number];
        if (detail::mayDenote(entry, at.fixed, name, length, prefixHashes, parameterValue) &&
            propose(number))
            return true;
        at.entry = entry.next;
        if (at.entry == kNoEntry) {
            at = positions.back();
            positions.pop_back();
        }
    }
    return false;
}

} // namespace kesinfo

#endif // KESINFO_CATALOGUE_INDEX_H
