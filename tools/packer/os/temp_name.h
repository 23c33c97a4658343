// The names of the packer's temporary files: an output OUT is written as
// "OUT.packer-tmp-<pid>" beside it, so that a file left by a killed run is
// recognisable as the packer's, for that output, and by the run that made it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The temporary file's path for `target` written by process `pid`.
std::string TempPathFor(const std::string& target, std::uint64_t pid);

// A wildcard pattern matching every temporary file of `target` (and maybe
// more: TempOwner decides).
std::string TempPatternFor(const std::string& target);

// The pid in `fileName` when it is the name of a temporary file of the
// output named `targetName` (both bare names, no folder); nothing otherwise.
std::optional<std::uint64_t> TempOwner(const std::string& fileName, const std::string& targetName);
