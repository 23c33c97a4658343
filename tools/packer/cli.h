// The packer's command line, apart from the process entry point so tests can
// run it (the commands and options: messages.h, kUsage).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace packer {

// Runs one command line (the arguments after the program name). Returns the
// exit code: 0 done (help and the version to out), 1 failed or refused (one
// line on err naming the file and the cause, and any details), 2 wrong usage
// (what is wrong in one line, then the usage, on err). With showProgress,
// packing that takes over a second shows its percentage on one line of err.
// setup without --stub takes setup-stub.exe beside the running program.
int RunPacker(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool showProgress);

}  // namespace packer
