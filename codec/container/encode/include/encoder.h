// The container encoder's public interface: packing bytes into the smallest
// container the format allows, and the integrity record written beside it.
// Everything else in codec/container/encode is internal to the encoder.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "payload_checksum.h"

// The steps of packing, in their order: sorting the suffixes (and turning
// the order into each position's rank), finding every position's longest
// matches block by block from the end (the fewest-bits parse following a
// round of blocks behind), the parse of the last round, and coding the
// tokens.
enum class PackStep { kSorting, kMatching, kParsing, kCoding };

// Called now and then with the step under way and the share of it done, 0 to
// 1: every step in its order, each from 0 at its start, rising, to 1 at its
// end, and in between as its passes go (every 2^18 to 2^20 positions).
// Called on the thread that called PackContainer.
using ProgressFn = std::function<void(PackStep step, double done)>;

// Packs data[0, size) into a complete container (header and token stream) of
// the least size possible. Raises Exception when the input or its container
// would exceed what the header's signed 32-bit fields can describe.
std::vector<std::uint8_t> PackContainer(const std::uint8_t* data, std::size_t size, ProgressFn progress = {});

// Raises Exception when an input of `size` bytes is too large to pack.
void RequirePackableSize(std::uint64_t size);

// The integrity record of data[0, size): its length and CRC-32.
std::array<std::uint8_t, payload::kChecksumRecordSize> MakeChecksumRecord(const std::uint8_t* data, std::size_t size);
