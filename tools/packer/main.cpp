// The packer's process entry: arguments as UTF-8, output in UTF-8 or to the
// console in UTF-16, progress only on a terminal, interrupts that leave no
// unfinished output.
#include "cli.h"
#include "console_output.h"
#include "interrupt.h"
#include "process_args.h"

int main(int argc, char** argv) {
    InstallInterruptHandlers();
    return packer::RunPacker(ProcessArguments(argc, argv), StandardOutput(), StandardError(), ErrorOutputIsTerminal());
}
