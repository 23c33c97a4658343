// The longest match within a window of earlier positions, found through the
// suffix ranks: the suffixes starting in the window form a set of ranks, and
// the one sharing the longest prefix with the suffix at p is its nearest
// neighbour below or above p's rank in that set. The window keeps its
// members' ranks in a ring and their positions by rank (WindowPositions, or
// those of a wider window searched a little ahead), so it reads the ranks of
// its own positions only: of [begin - window, end) for a search of
// [begin, end).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "match.h"
#include "rank_set.h"
#include "window_positions.h"

// The ranks nearest to a position's own in a window's set, -1 for none.
struct Neighbours {
    std::int64_t below = -1, above = -1;
};

class WindowSearch {
public:
    static constexpr std::int32_t kMeasureLag = 16;

    // rank is the inverse suffix array of data[0, n); window is a power of
    // two. With `wider`, a search of a longer window advanced at most
    // kMeasureLag positions ahead of this one, its positions serve this one.
    WindowSearch(const std::uint8_t* data, std::int32_t n, const std::int32_t* rank, std::int32_t window,
                 std::int32_t cap, const WindowSearch* wider = nullptr);

    // Empties the window and fills it with the positions before `begin` it
    // holds there, for a search of positions [begin, end) in increasing order.
    void StartAt(std::int32_t begin, std::int32_t end);

    // The neighbours of p while the window is [p - window, p). Starts
    // loading where their positions are kept, for Measure to read (best
    // some steps later).
    Neighbours Locate(std::int32_t p) const;

    // The longer match (at most cap bytes) of p's two neighbours, located at
    // most kMeasureLag positions before. Positions must be measured in
    // increasing order; those left out must be skipped.
    containerenc::Match Measure(std::int32_t p, const Neighbours& nb);
    void Skip() { carryBelow_ = carryAbove_ = 0; }

    // Moves the window from [p - window, p) to [p + 1 - window, p + 1).
    void Advance(std::int32_t p);

private:
    void Side(std::int32_t p, std::int64_t neighbour, std::int32_t limit, std::int32_t& carry,
              containerenc::Match& best) const;
    std::uint32_t& RingAt(std::int32_t p) { return ring_[std::size_t(p & (window_ - 1))]; }

    const std::uint8_t* data_;
    std::int32_t n_;
    const std::int32_t* rank_;
    std::int32_t window_, cap_;
    RankSet set_;
    std::unique_ptr<WindowPositions> own_;  // none when a wider window's serve
    const WindowPositions* positions_;
    std::vector<std::uint32_t> ring_;  // the members' ranks, by position modulo the window
    std::int32_t first_ = 0;           // the window holds [max(first_, p - window), p)
    std::int32_t end_ = 0;             // the ranks read stay below this
    std::int32_t carryBelow_ = 0, carryAbove_ = 0;
};
