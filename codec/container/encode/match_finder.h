// For every position of a block of the input, the longest earlier match in
// each distance class of the token forms: the short window (32 back, counts
// up to 4), the near window (1024 back, up to 18) and the far window (16384
// back, up to 4096). Any shorter count at the same distance matches as well.
// A length below its class's least count (2 short, 3 near and far) is 0.
// MatchSet (match_set.h) says how each is kept.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "match_set.h"
#include "window_search.h"

class MatchFinder {
public:
    // Positions done so far in a block, for progress reports from another thread.
    using DoneCount = std::atomic<std::int32_t>;

    // rank is the inverse suffix array of data[0, n). A finder searches one
    // block at a time and may take blocks in any order: what it finds for a
    // position depends on the input only.
    MatchFinder(const std::uint8_t* data, std::int32_t n, const std::int32_t* rank);

    // The matches of positions [begin, end) into out[0, end - begin), which
    // may be uninitialised. Reads
    // the ranks of positions [begin - 16384, end) only. Stores the positions
    // done into `done` every 2^18 of them, calling `report` then when given.
    void Find(std::int32_t begin, std::int32_t end, MatchSet* out, DoneCount& done,
              const std::function<void()>& report = {});

private:
    const std::uint8_t* data_;
    std::int32_t n_;
    WindowSearch far_, near_;
    std::vector<std::uint16_t> facts_;  // what the chains tell about each position of the block
};
