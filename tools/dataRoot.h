// The choice of the data root the library reads.
#pragma once

#include <ostream>
#include <string>

namespace kesinfo_tool {

// The sample data root that ships with the tool, or empty when there is none.
std::string bundledDataRoot();

// Sets KESDATAROOT for the library, in order of precedence: the --data-root
// option (when not empty), KESDATAROOT, the bundled sample data. Says on err
// when it finds none, and when it falls back on the bundled root unless quiet.
void selectDataRoot(const std::string& option, bool quiet, std::ostream& err);

} // namespace kesinfo_tool
