// Which covers pay: a cover makes NEW's bytes under it into their
// difference from OLD, which codes in less where the builds differ by
// scattered small changes that repeat (addresses moved in code and debug
// information), and in more where NEW's bytes would have matched OLD's
// elsewhere or the two differ by noise (a program rebuilt, an asset redrawn
// over an old one's layout). The share of NEW the covers hold does not say
// which: samples of NEW coded both ways do.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "cover_finder.h"

namespace patchenc {

// How the covers are sampled (the plan's table holds the numbers, with
// their reasons).
struct CoverSampling {
    std::uint32_t samples;   // one in each piece, the pieces holding alike shares of the differing bytes
    std::uint32_t span;      // NEW's bytes a piece spans at the least
    std::uint32_t block;     // NEW's bytes a sample weighs
    std::uint32_t history;   // NEW's bytes before them it codes first and matches into
    std::uint32_t oldReach;  // OLD's bytes each side of the sample's place under its cover
    std::uint32_t nice;      // the parse's nice length
};

// What the samples cost, in bytes of the stream: all of them coded plain,
// and each coded the cheaper way.
struct SampleCosts {
    std::uint64_t plain = 0, paying = 0;
};

// The covers, less those parts of them where a sample of NEW coded plain
// cost less than coded as its difference: NEW cut into pieces that hold
// alike shares of the bytes the covers change (only there can the two
// codings differ), each weighed by one sample at its middle, the pieces
// shared between two cores. Covers stay in NEW's order and apart. pb as
// the patch's. Tells `progress` now and then the share of the samples
// weighed, rising to 1.
std::vector<Cover> PayingCovers(const std::uint8_t* old, std::uint32_t oldSize, const std::uint8_t* newData,
                                std::uint32_t newSize, const std::vector<Cover>& covers, int pb,
                                const CoverSampling& sampling, SampleCosts& costs,
                                const std::function<void(double)>& progress = {});

}  // namespace patchenc
