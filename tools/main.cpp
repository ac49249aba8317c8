// The kesinfo command: the tool's logic on the process's standard streams.
#include <iostream>

#include "kesinfo_tool.h"

int main(int argc, char** argv) {
    int status = kesinfo_tool::run(argc, argv, std::cout, std::cerr);
    std::cout.flush();
    return status;
}
