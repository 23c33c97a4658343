// The patch encoder's matches: for a position of NEW, earlier places of
// OLD||NEW that agree with it, found through the suffix array of the whole
// concatenation. All of OLD and NEW's positions before the one asked are
// candidates; the nearest of them in suffix order share the longest
// prefixes. Besides the text and its suffix array, a finder keeps an eighth
// of a byte per place (the set of candidates) and the suffix ranks of a
// block of NEW's positions at a time, found by a pass over the array.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class RankSet;

namespace patchenc {

struct Candidate {
    std::uint32_t length;
    std::uint32_t distance;
};

class MatchFinder {
public:
    // data holds oldSize bytes of OLD, then newSize of NEW. Tells `progress`
    // now and then the share of the finder made, 0 to 1, rising.
    MatchFinder(const std::uint8_t* data, std::uint32_t oldSize, std::uint32_t newSize,
                const std::function<void(double)>& progress = {});
    // A finder over the same sort that asks NEW's positions from p on, for
    // a parse of NEW's later part on another thread: its candidates are
    // OLD and NEW's positions before the one asked, as for `first`, which
    // it shares the sort with and must not outlive. Made before `first`
    // asks any position.
    MatchFinder(const MatchFinder& first, std::uint32_t p);
    ~MatchFinder();

    // Up to 2 * kNeighbours matches at NEW position p of at least kMinMatch
    // bytes, measured up to maxLength, longest first. Positions must be
    // asked in increasing order.
    void Find(std::uint32_t p, std::uint32_t maxLength, std::vector<Candidate>& out);

    static constexpr int kNeighbours = 6;

private:
    // Where NEW's suffix p stands in the order. Asked for p that never
    // falls: a p past the block makes the block the next one from p.
    std::uint32_t RankOf(std::uint32_t p);
    void InsertUpTo(std::uint32_t g);
    void PrefetchAhead(std::uint32_t p) const;

    const std::uint8_t* data_;
    std::uint32_t oldSize_, total_;
    std::shared_ptr<const std::int32_t[]> sa_;  // the order of OLD||NEW's suffixes
    std::unique_ptr<RankSet> inserted_;
    std::uint32_t next_ = 0;  // positions below this are in the set
    // The ranks of NEW's positions [blockAt_, blockEnd_), written whole by
    // each pass that moves the block.
    std::vector<std::int32_t> blockRanks_;
    std::uint32_t blockAt_ = 0, blockEnd_ = 0;
};

// How many bytes the places a < b of data agree on, up to limit.
std::uint32_t AgreeLength(const std::uint8_t* data, std::uint32_t a, std::uint32_t b, std::uint32_t limit);

}  // namespace patchenc
