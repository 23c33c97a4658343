// The container encoder's public interface: packing bytes into the smallest
// container the format allows, and the integrity record written beside it.
// Everything else in codec/encode is internal to the encoder.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "payload_checksum.h"

// Called now and then with the fraction of the work done, 0 to 1.
using ProgressFn = std::function<void(double)>;

// Packs data[0, size) into a complete container (header and token stream) of
// the least size possible. Raises Exception when the input or its container
// would exceed what the header's signed 32-bit fields can describe.
std::vector<std::uint8_t> PackContainer(const std::uint8_t* data, std::size_t size, ProgressFn progress = {});

// Raises Exception when an input of `size` bytes is too large to pack.
void RequirePackableSize(std::uint64_t size);

// The integrity record of data[0, size): its length and CRC-32.
std::array<std::uint8_t, payload::kChecksumRecordSize> MakeChecksumRecord(const std::uint8_t* data, std::size_t size);
