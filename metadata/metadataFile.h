// Steps shared by the DOI and keyword lookups: loading a table from the data
// root with the lookups' fault messages, and the search by name attribute.
#ifndef KESINFO_METADATA_FILE_H
#define KESINFO_METADATA_FILE_H

#include <cstddef>
#include <memory>
#include <pugixml.hpp>
#include <string>

#include "fileIdentity.h"

namespace kesinfo {

// A table kept between calls: the document, its top-level element, and the
// path and identity of the file it was read from, with the data root the path
// was made of (a table's path is its root and a fixed tail, so the same root
// is the same path, and a call needs to compose no path to tell). `reads`
// changes whenever the document does (read again, or forgotten), so that
// what a lookup remembers of its last answer holds exactly while it is equal.
struct KeptTable {
    std::unique_ptr<pugi::xml_document> document;
    pugi::xml_node top;
    std::string root;
    std::string path; // empty while no file is kept
    FileIdentity identity;
    unsigned long reads = 0;
};

// The DOI and keyword tables as the last calls read them.
KeptTable& doiTable();
KeptTable& keywordTable();

// The top-level element `topName` of the table at KESDATAROOT followed by
// `tail` (always the same for one `kept`). The path is examined (one stat)
// on every call; the table kept in `kept` answers while it is the same file,
// unchanged, and the file is read anew otherwise. Ends the process with the
// lookups' message when the root is unset, the file cannot be loaded or that
// element is missing; a table that fails so is never kept.
pugi::xml_node loadMetadataTable(KeptTable& kept, const char* tail, const char* topName);

// The last question of N arguments that a lookup walked a kept table for,
// with no null argument, and its outcome: a value of the question and the
// table alone, so it holds while the table is the one read then (its
// `reads`). Process-wide, as the table is, under the library-wide lock.
template <std::size_t N> struct LastAnswer {
    bool valid = false;
    unsigned long reads = 0;
    std::string arguments[N];
    bool found = false;
    std::string answer;

    bool answers(const KeptTable& table, const char* const (&asked)[N]) const {
        if (!valid || reads != table.reads)
            return false;
        for (std::size_t i = 0; i < N; ++i)
            if (asked[i] == nullptr || arguments[i] != asked[i])
                return false;
        return true;
    }

    // The kept answer copied into `result` (the thread's), or null for a
    // question that found nothing, which leaves `result` as it was.
    const char* answerInto(std::string& result) const {
        if (!found)
            return nullptr;
        result = answer;
        return result.c_str();
    }

    // A question with a null argument is never kept: whether the walk
    // reaches that argument, and so refuses it, is the walk's to tell.
    void keep(const KeptTable& table, const char* const (&asked)[N], bool answered,
              const std::string& outcome) {
        for (const char* argument : asked)
            if (argument == nullptr)
                return;
        // Forgotten first, so that a failure on the way leaves none half made.
        valid = false;
        for (std::size_t i = 0; i < N; ++i)
            arguments[i] = asked[i];
        found = answered;
        answer = outcome;
        reads = table.reads;
        valid = true;
    }
};

// First child element `element` of `parent` whose attribute `name` equals
// `key` byte for byte; an empty handle when there is none. A null key matches
// nothing, as a name that no table holds.
pugi::xml_node findNamedChild(pugi::xml_node parent, const char* element, const char* key);

} // namespace kesinfo

#endif // KESINFO_METADATA_FILE_H
