// The packer's process entry: arguments as UTF-8, progress only on a terminal.
#include <iostream>

#include "cli.h"
#include "process_args.h"

int main(int argc, char** argv) {
    return RunPacker(ProcessArguments(argc, argv), std::cout, std::cerr, ErrorOutputIsTerminal());
}
