// The kesinfo tool as a function: main() hands it the command line and the
// standard streams; tests call it in-process with string streams.
#pragma once

#include <ostream>

namespace kesinfo_tool {

// Answers the command line argv[0..argc) and returns the exit status (0
// answered, 1 a fault in the data, 2 usage error, 3 no answer). Answers go to
// out, the tool's diagnostics to err; the library's own prints (the product
// record, its fault messages, verbose progress) still go to C stdio.
int run(int argc, char** argv, std::ostream& out, std::ostream& err);

} // namespace kesinfo_tool
