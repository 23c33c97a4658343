// Covers: stretches of NEW that agree with a stretch of OLD on most of their
// bytes, not all. A patch of the cover form (patch_format.h, versions 3 and
// 4) codes NEW less OLD over each cover, so that where a build differs from
// the last one by scattered small changes (addresses in debug information
// and data moved by a few bytes) the difference is mostly zeros, and the
// changes that repeat, repeat in it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace patchenc {

struct Cover {
    std::uint32_t newAt, oldAt, length;
};

// The covers of NEW over OLD, in NEW's order and apart: each grown from an
// exact match of OLD (from a suffix array of OLD alone) forwards and back
// for as long as its bytes agree more often than not. Tells `progress` now
// and then the share done, rising to 1 (half for the sort of OLD, half for
// the search through NEW).
std::vector<Cover> FindCovers(const std::uint8_t* old, std::uint32_t oldSize, const std::uint8_t* newData,
                              std::uint32_t newSize, const std::function<void(double)>& progress = {});

// NEW made into its difference from OLD, in place: each cover's bytes less
// OLD's under it, mod 256.
void SubtractCovered(const std::uint8_t* old, std::uint8_t* newData, const std::vector<Cover>& covers);

}  // namespace patchenc
