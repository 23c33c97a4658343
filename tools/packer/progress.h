// The packer's long steps, reading its inputs, packing, patching and
// writing its outputs, each shown on its progress line (progress_lines.h).
#pragma once

#include <string>
#include <vector>

#include "command_context.h"
#include "file_system.h"

// The whole input `path`, read to its end (ReadWholeFile).
ByteVector ReadShowingProgress(CommandContext& c, const std::string& path, SizeCheck check);

// The container of `data`, read from the input named `in`.
ByteVector PackShowingProgress(CommandContext& c, const std::string& in, const ByteVector& data);

// The patch set turning each of `bases` (read from the paths `from`) into
// `data`, with the lines of each base's steps.
ByteVector PatchShowingProgress(CommandContext& c, const ByteVector& data, const std::vector<ByteVector>& bases,
                                const std::vector<std::string>& from);
