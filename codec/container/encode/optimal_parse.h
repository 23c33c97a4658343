// The fewest-bits parse. A container's size is the header plus one byte per
// eight token bits, each token costing its bytes plus one flag bit, so the
// parse with the fewest bits gives the smallest container the format allows.
#pragma once

#include <cstdint>
#include <vector>

#include "match_set.h"
#include "parsed_step.h"
#include "range_min.h"

// Visits the positions from the last to the first, one call each, and
// returns for each the first token of a cheapest way to code the input from
// there to the end.
class StepParser {
public:
    // For an input of n bytes.
    explicit StepParser(std::int64_t n);

    // The step at p, given p's longest matches; p is one less than at the
    // call before (n - 1 at the first).
    containerenc::Step Next(std::int64_t p, const MatchSet& m);

private:
    std::int64_t& Cost(std::int64_t p) { return ring_[std::size_t(p & (kRing - 1))]; }

    static constexpr std::int64_t kRing = 8192;  // a power of two above the longest token

    std::int64_t n_;
    std::vector<std::int64_t> ring_;
    RangeMin<256> fromThree_;  // cost(q) for q in [p + 3, p + 256]
    RangeMin<64> runs_;        // cost(q) + 8q for q in [p + 9, p + 40]
};
