// Steps shared by the DOI and keyword lookups: loading a table from the data
// root with the lookups' fault messages, and the search by name attribute.
#ifndef KESINFO_METADATA_FILE_H
#define KESINFO_METADATA_FILE_H

#include <pugixml.hpp>

namespace kesinfo {

// Loads KESDATAROOT followed by `tail` into `document` and returns its
// top-level element `topName`. Ends the process with the lookups' message when
// the root is unset, the file cannot be loaded or that element is missing.
pugi::xml_node loadMetadataTable(pugi::xml_document& document, const char* tail,
                                 const char* topName);

// First child element `element` of `parent` whose attribute `name` equals
// `key` byte for byte; an empty handle when there is none. A null key matches
// nothing, as a name that no table holds.
pugi::xml_node findNamedChild(pugi::xml_node parent, const char* element, const char* key);

} // namespace kesinfo

#endif // KESINFO_METADATA_FILE_H
