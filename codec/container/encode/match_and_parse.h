// The match search and the fewest-bits parse together, block by block from
// the end of the input, so that neither every position's matches nor the
// suffix ranks and the parse's steps are ever held in full at once: the
// steps of a block take the place of its ranks once the search is past it.
#pragma once

#include <cstdint>

#include "encoder.h"

// The positions a round of the search gives each thread: the block of the
// second core (the higher one) and the calling thread's, which also parses
// the round before while the second core searches.
struct RoundBlocks {
    std::int32_t helper, main;
};
inline constexpr RoundBlocks kRoundBlocks = {1 << 20, 5 << 17};

// ranks holds the inverse suffix array of data[0, n); on return each
// position holds the packed step (PackStep) the parse chose there. Reports
// the steps kMatching (the search, and the parse a round behind it) and
// kParsing (the parse of the last round).
void MatchAndParse(const std::uint8_t* data, std::int32_t n, std::int32_t* ranks, const ProgressFn& progress = {},
                   RoundBlocks blocks = kRoundBlocks);
