// A file that unpack and info take as a container: refused with one line
// when it is not one by container_fit.h's rule, and described by info with
// what about it the packer would not have written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "command_context.h"
#include "file_system.h"

namespace packer {

// Refuses a file of `size` bytes starting with head[0, headSize) that is
// not a container: "is neither a container nor a SETUP.exe", or what is
// damaged in one that carries the packer's marks.
void RequireContainer(const std::uint8_t* head, std::size_t headSize, std::uint64_t size);

// info of a container: its header and size, the ratio, and a line for each
// unusual thing (another signature, bytes the decoder does not examine that
// are not zero, a negative decoded length, bytes after the token stream).
// A damaged container is refused after its header is shown.
void ContainerInfo(CommandContext& c, const std::string& in, const ByteVector& head, std::uint64_t size);

}  // namespace packer
