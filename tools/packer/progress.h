// The packer's long steps, packing and patching, with their progress shown
// as a percentage on one line of the error output once a step has taken a
// second (when the command context asks for progress).
#pragma once

#include <string>
#include <vector>

#include "command_context.h"
#include "file_system.h"

// The container of `data`, read from the input named `in`.
ByteVector PackShowingProgress(CommandContext& c, const std::string& in, const ByteVector& data);

// The patch set turning each of `bases` (read from the paths `from`) into
// `data`, with a progress line per base.
ByteVector PatchShowingProgress(CommandContext& c, const ByteVector& data, const std::vector<ByteVector>& bases,
                                const std::vector<std::string>& from);
