// A hash of sixteen bytes, for the encoder's tables keyed by places of OLD:
// the stage planner's anchors and the cover finder's seed filter.
#pragma once

#include <cstdint>
#include <cstring>

namespace patchenc {

inline std::uint64_t Load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// A hash of p[0, 16): its high bits are the well mixed ones.
inline std::uint64_t Hash16Wide(const std::uint8_t* p) {
    return Load64(p) * 0x9E3779B97F4A7C15ull ^ Load64(p + 8) * 0xC2B2AE3D27D4EB4Full;
}

// The top `bits` bits (1 to 32) of that hash.
inline std::uint32_t Hash16(const std::uint8_t* p, int bits) { return std::uint32_t(Hash16Wide(p) >> (64 - bits)); }

}  // namespace patchenc
