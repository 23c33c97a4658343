// The packer's own command against the command-line tools it is measured
// by: `packer pack` of one executable against `xz -9e`, and `packer unpack`
// of 64 MiB of executables against `zstd -d`, file to file, best of runs.
#pragma once

#include <string>

// Runs both comparisons with the packer at packerPath, working in a fresh
// folder under the system's temporary folder, and prints the times, peak
// memory and ratios. packInput is the executable to pack; wineDir the folder
// whose executables, end to end, make the 64 MiB to unpack. Returns false,
// after saying why, when a tool is missing or a result is wrong.
bool PrintToolRatios(const std::string& packerPath, const std::string& packInput, const std::string& wineDir);
