// How the packer's commands write their outputs: each to its temporary file
// first, then all put in place, so a failure leaves every target as it was.
// A failure to write names the output it was writing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "command_context.h"
#include "file_system.h"
#include "stream.h"

namespace packer {

// Writes every output, then commits them in their order.
void WriteOutputs(CommandContext& c, const std::vector<std::pair<std::string, ByteVector>>& outputs);

// Runs `decode` into the output `out` through a helper thread (what it
// writes overlaps what it decodes); returns the number of bytes written. A
// failure to write is the output's, with the system's reason; any other
// passes as it is raised, for the caller to name the input it decodes.
std::uint64_t DecodeInto(const std::string& out, const std::function<void(TStream&)>& decode);

}  // namespace packer
