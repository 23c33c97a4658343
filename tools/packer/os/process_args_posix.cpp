// Arguments as the system passes them (UTF-8 on the systems the packer
// supports).
#include <unistd.h>

#include <cstdio>

#include "process_args.h"

std::vector<std::string> ProcessArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

bool ErrorOutputIsTerminal() { return isatty(fileno(stderr)) != 0; }
bool IsPlatformHelpSwitch(const std::string&) { return false; }
