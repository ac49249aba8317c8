// A fault in the data told to people: which file of the data root is at
// fault, what is wrong with it as far as the file system tells, and what to
// do. The library's own message goes beside it under --verbose and --json.
#pragma once

#include <string>

namespace kesinfo_tool {

// The sentence, without the "kesinfo: " prefix. `file` is a KESINFO_FILE_ value (or -1 for none
// known), `sensorId` and `flags` its sensor for a characteristics file; `message` is the library's
// kept message, `warning` true for a report on an answer that stands.
// `maxFileSize` is the limit the tool set on the XML files (0 for none);
// without `verbose` the sentence says how to see the library's message. Asks
// the library where the file lies, which forgets its kept message.
std::string faultText(int file, int sensorId, int flags, bool warning, long long maxFileSize,
                      bool verbose);

// The text quoted for a POSIX shell when it holds anything but letters,
// digits and "_-./=:,+@%".
std::string shellQuoted(const std::string& text);

} // namespace kesinfo_tool
