// Decoding a whole container into an output, quickly: the container is
// decoded in place from memory, and the output is written on a helper
// thread (TBackgroundWriter).
#pragma once

#include <cstdint>
#include <vector>

class TStream;

// `container` is the whole container as read (it is given the decoder's
// spare bytes at its end). Raises EReadError when the container is short or
// malformed, EWriteError when the output takes fewer bytes than asked.
void UnpackContainer(std::vector<std::uint8_t> container, TStream& destination);
