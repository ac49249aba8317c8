// The DOI and keyword tables' format, for the units that name it from here;
// the rules themselves live in rules/.
#ifndef KESINFO_METADATA_TABLES_H
#define KESINFO_METADATA_TABLES_H

#include "doiKeys.h"
#include "keywordList.h"

#endif // KESINFO_METADATA_TABLES_H
