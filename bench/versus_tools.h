// The packer's own command against the command-line tools it is measured
// by: `packer pack` of one executable against `xz -9e`, and `packer unpack`
// of 64 MiB of executables against `zstd -d`, file to file, best of runs.
// `packer unpack` flushes its output to the disk before it renames it into
// place and `zstd -d` does not, so unpack is also compared with `zstd -d`
// followed by `sync FILE`, and the processor times are shown beside.
#pragma once

#include <string>

// Runs both comparisons with the packer at packerPath, working in a fresh
// folder under the system's temporary folder, and prints the times, peak
// memory and ratios. packInput is the executable to pack; unpackData a file
// to unpack, or a folder whose executables, end to end, make the 64 MiB to
// unpack; zstdLevel the level zstd packs it at. Returns false, after saying
// why, when a tool is missing or a result is wrong.
bool PrintToolRatios(const std::string& packerPath, const std::string& packInput, const std::string& unpackData,
                     int zstdLevel);
