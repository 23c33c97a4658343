// Decoding a whole container into an output, quickly: the container is
// decoded in place from memory, and the output is written on a helper
// thread (TBackgroundWriter).
#pragma once

#include <cstddef>
#include <cstdint>

class TStream;

// `container` is the whole container, `size` bytes, followed by
// payload::kSpareInputBytes readable bytes for the decoder. Raises EReadError when the container is short or
// malformed, EWriteError when the output takes fewer bytes than asked.
void UnpackContainer(const std::uint8_t* container, std::size_t size, TStream& destination);
