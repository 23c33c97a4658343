// Whether a file reads as a payload container, and what its header says.
//
// A file is a container when the updater's decoder would decode it and it
// is recognisably one (docs/packer.md): its 16-byte header says a token
// stream of N >= 0 bytes that the file holds (16 + N <= its size), and
// either it carries the marks the packer writes, the signature "OV" and
// bytes 12 to 15 zero, or its token stream is not empty and ends exactly
// at the file's end. The decoder examines neither the signature nor bytes
// 2, 3 and 12 to 15, so a container may hold anything there, and a
// negative decoded length decodes to nothing. A file with the marks whose
// token stream the file does not hold is a damaged container.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "payload_format.h"

namespace publish {

// The marks the packer writes in a container's header: the signature "OV"
// and bytes 12 to 15 zero. `head` holds the file's first `size` bytes.
bool HasContainerMarks(const std::uint8_t* head, std::size_t size);

// The decoder's own condition: a header whose token stream of N >= 0 bytes
// lies within `size` bytes (what a SETUP.exe's payload must meet).
bool TokenStreamFits(const std::uint8_t* head, std::size_t headSize, std::uint64_t size);

// How a file of `size` bytes starting with head[0, headSize) reads as a
// container, by the rule above.
enum class ContainerFit { kNone, kContainer, kDamaged };
ContainerFit FitAsContainer(const std::uint8_t* head, std::size_t headSize, std::uint64_t size);

// A container's header as read, with what about it the packer would not
// have written.
struct ContainerHeaderView {
    payload::Header header;
    bool otherSignature = false;           // not the packer's "OV"
    std::array<std::uint8_t, 2> unused{};  // bytes 2 and 3
    std::array<std::uint8_t, 4> zero{};    // bytes 12 to 15, zero as the packer writes them
    // The bytes after the token stream, when the file holds it (0 otherwise).
    std::uint64_t trailing = 0;
};

// The header of a file of `size` bytes whose first payload::kHeaderSize
// bytes are `head` (call only when FitAsContainer is not kNone).
ContainerHeaderView ViewContainerHeader(const std::uint8_t* head, std::uint64_t size);

}  // namespace publish
