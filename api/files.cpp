// The exported setting of how the data files are read: the size limit of the
// XML files (the catalogue, the DOI and keyword tables).
#include "boundary.h"
#include "dataFile.h"
#include "kesinfo.h"

extern "C" long long kesinfoSetMaxFileSize(long long bytes) {
    return kesinfo::atStatelessBoundary(0LL, [&] { return kesinfo::setMaxXmlFileSize(bytes); });
}
