// The entry readers' face to the rest of the catalogue: node tests that cost
// no call into the XML library, the field store that reuses a block, and the
// few things the cursor and the lookup ask of the readers.
#ifndef KESINFO_ENTRY_READERS_H
#define KESINFO_ENTRY_READERS_H

#include <pugixml.hpp>

#include "kesinfo.h"

namespace kesinfo::catalogue {

// Tests and comparisons of node handles, which run for every child that a
// walk passes: the XML library's own are calls into it, these compile to a
// load and a compare. The handle's one member is reached through a pointer to
// it, which a derived class may form.
struct NodeHandle : pugi::xml_node {
    static pugi::xml_node_struct* pugi::xml_node::*member() { return &NodeHandle::_root; }
};

inline bool present(const pugi::xml_node& node) {
    return node.*NodeHandle::member() != nullptr;
}

inline bool same(const pugi::xml_node& a, const pugi::xml_node& b) {
    return a.*NodeHandle::member() == b.*NodeHandle::member();
}

// The full read of the entry at the cursor with parameter value `wave`,
// copied into the caller's record.
void deliverEntry(productInfo_str* info, int wave);

// Stores a copy of `text` in *field, reusing its block when it is large enough.
void storeCopy(char** field, const char* text);

// The header children of an algorithm, the first of each name.
struct HeaderChildren {
    pugi::xml_node prefix;
    pugi::xml_node suffix;
    pugi::xml_node designator; // the first paramDesignator
};
HeaderChildren headerChildrenOf(pugi::xml_node algorithm);

// The first algorithm of the product at the cursor, or an empty handle.
pugi::xml_node firstAlgorithmOfProduct();

// Whether the product whose header was read last has paramDesignator
// children, for the lookup that reproduces a scan's state.
bool productHeaderDesignated();

// While one lives, the header reads of the cursor's moves look for every
// child of the algorithm reached, which a walk step reads fully next.
class ReadingFully {
  public:
    ReadingFully();
    ~ReadingFully();
    ReadingFully(const ReadingFully&) = delete;
    ReadingFully& operator=(const ReadingFully&) = delete;
};

} // namespace kesinfo::catalogue

#endif // KESINFO_ENTRY_READERS_H
