// Longest matches per distance class. The far and near windows are searched
// through the suffix array (WindowSearch); the short window and a quick test
// of whether the longer windows hold a three-byte match at all go through
// the two-byte chains. A far match inside the near window settles that
// window too: nothing there is longer.
//
// The chains need no suffix array, so they are walked for every position on
// a second core while the suffix array is built. Then the second core
// searches the near window wherever the chains leave it open, ahead of the far
// window's search, which takes the near match where its own leaves the near
// window open. The far search's positions flow through a short pipeline:
// far neighbours are located kLag positions before they are measured, so
// the suffix array entries they need have arrived from memory by then.
#include "tools/packer/match_finder.h"

#include <algorithm>
#include <atomic>

#include "tools/packer/large_buffer.h"
#include "tools/packer/pair_chains.h"
#include "tools/packer/run_together.h"
#include "tools/packer/suffix_array.h"
#include "tools/packer/window_search.h"

namespace {

using namespace payload;

constexpr int kProbeSteps = 8;  // chain links tried before searching anyway
constexpr std::int32_t kLag = 4;

// What the chains tell about one position, in two bytes: whether the far
// and near windows need a search, and the longest short match.
class ChainFacts {
public:
    // Near and far tokens need three matching bytes, so a window needs a
    // search only when the nearest position agreeing with p on three bytes
    // lies inside it, or is not known (nearestTriple as PairChains gives it).
    ChainFacts(std::int32_t nearestTriple, Match shortMatch)
        : bits_(std::uint16_t((nearestTriple != 0) << kFarBit |
                              (nearestTriple < 0 || (nearestTriple > 0 && nearestTriple <= kNearMaxDistance))
                                  << kNearBit |
                              shortMatch.length << kLengthShift | shortMatch.distance)) {}

    ChainFacts() : bits_(0) {}

    bool FarNeeded() const { return bits_ >> kFarBit & 1; }
    bool NearNeeded() const { return bits_ >> kNearBit & 1; }
    Match Short() const { return {bits_ >> kLengthShift & 7, bits_ & kDistanceMask}; }

private:
    // Distance 0..32 in the low six bits, length 0..4 above it.
    static constexpr int kLengthShift = 6, kNearBit = 9, kFarBit = 10;
    static constexpr int kDistanceMask = (1 << kLengthShift) - 1;
    static_assert(kShortMaxDistance <= kDistanceMask && kShortMaxCount <= 7);

    std::uint16_t bits_;
};

// The chain pass over all positions, in increasing order.
void WalkChains(const std::uint8_t* data, std::int32_t n, ChainFacts* facts) {
    PairChains chains(data, n, kFarMaxDistance);
    for (std::int32_t p = 0; p < n; ++p) {
        const std::int32_t triple = chains.NearestTriple(p, kProbeSteps);
        facts[p] = ChainFacts(triple, chains.Longest(p, kShortMaxDistance, kShortMaxCount));
        chains.Add(p);
    }
}

// The longest near match of one position (length 0 or 3..18, distance up
// to 1024), in two bytes.
class NearFound {
public:
    NearFound() : bits_(0) {}
    explicit NearFound(Match m) : bits_(std::uint16_t(m.length << kLengthShift | m.distance)) {}
    Match Get() const { return {bits_ >> kLengthShift, bits_ & kDistanceMask}; }

private:
    static constexpr int kLengthShift = 11;
    static constexpr int kDistanceMask = (1 << kLengthShift) - 1;
    static_assert(kNearMaxDistance <= kDistanceMask && kNearMaxCount < (1 << (16 - kLengthShift)));

    std::uint16_t bits_;
};

// The near window searched at every position that may need it, in
// increasing order; `done`
// tells how many positions are finished, now and then, and all of them at
// the end, also when the search fails.
class NearPass {
public:
    static constexpr std::int32_t kPublishEvery = 4096;

    NearPass(std::int32_t n, NearFound* found) : n_(n), found_(found) {}

    // Positions whose chain facts leave the near window closed are skipped.
    void Run(const std::uint8_t* data, const std::int32_t* sa, const std::int32_t* rank, const ChainFacts* facts) {
        try {
            WindowSearch near(data, n_, sa, rank, kNearMaxDistance, kNearMaxCount);
            for (std::int32_t p = 0; p < n_; ++p) {
                if (facts[p].NearNeeded()) found_[p] = NearFound(near.Measure(p, near.Locate(p)));
                else near.Skip();
                near.Advance(p);
                if ((p + 1) % kPublishEvery == 0) done_.store(p + 1, std::memory_order_release);
            }
        } catch (...) {
            done_.store(n_, std::memory_order_release);
            throw;
        }
        done_.store(n_, std::memory_order_release);
    }

    // The near match at p, once the pass has got there.
    Match At(std::int32_t p) {
        while (done_.load(std::memory_order_acquire) <= p) YieldToOtherThread();
        return found_[p].Get();
    }

private:
    const std::int32_t n_;
    NearFound* const found_;
    std::atomic<std::int32_t> done_{0};
};

// What the first stage learned about one position.
struct Located {
    ChainFacts facts;
    Neighbours far;
};

class Scanner {
public:
    Scanner(const std::uint8_t* data, std::int32_t n, const std::int32_t* sa, const std::int32_t* rank,
            const ChainFacts* facts, NearPass& near)
        : facts_(facts), near_(near), far_(data, n, sa, rank, kFarMaxDistance, kFarCount255) {}

    // First stage, in increasing order of p.
    void Locate(std::int32_t p, Located& out) {
        out.facts = facts_[p];
        if (out.facts.FarNeeded()) out.far = far_.Locate(p);
        far_.Advance(p);
    }

    // Second stage, in increasing order of p.
    MatchSet Measure(std::int32_t p, const Located& in) {
        Match f, m;
        if (in.facts.FarNeeded()) f = far_.Measure(p, in.far);
        else far_.Skip();
        if (f.distance > 0 && f.distance <= kNearMaxDistance) {
            m = {std::min(f.length, kNearMaxCount), f.distance};
        } else if (in.facts.NearNeeded()) {
            m = near_.At(p);
        }
        // Likewise a near match inside the short window; otherwise the chains
        // found the longest match of two bytes or more.
        const Match s = m.distance > 0 && m.distance <= kShortMaxDistance && m.length >= kShortMinCount
                            ? Match{std::min(m.length, kShortMaxCount), m.distance}
                            : in.facts.Short();

        MatchSet out;
        out.SetFar(f);
        out.SetNear(m);
        out.SetShort(s);
        return out;
    }

private:
    const ChainFacts* facts_;
    NearPass& near_;
    WindowSearch far_;
};

}  // namespace

std::vector<MatchSet> FindMatches(const std::uint8_t* data, std::size_t size, const MatchProgressFn& progress) {
    // Suffix sorting takes about a third of the time, the scan the rest.
    constexpr double kSortShare = 0.3;
    const auto n = static_cast<std::int32_t>(size);
    std::vector<MatchSet> result;
    result.reserve(size);

    const LargeArray<ChainFacts> facts = NewLargeArray<ChainFacts>(size);
    const LargeArray<std::int32_t> sa = NewLargeArray<std::int32_t>(size);
    const LargeArray<std::int32_t> rank = NewLargeArray<std::int32_t>(size);
    RunTogether([&] { WalkChains(data, n, facts.get()); },
                [&] {
                    BuildSuffixArray(data, size, sa.get());
                    for (std::int32_t i = 0; i < n; ++i) rank[std::size_t(sa[std::size_t(i)])] = i;
                });
    if (progress) progress(kSortShare);

    const LargeArray<NearFound> nearFound = NewLargeArray<NearFound>(size);
    NearPass nearPass(n, nearFound.get());
    RunTogether([&] { nearPass.Run(data, sa.get(), rank.get(), facts.get()); },
                [&] {
                    Scanner scanner(data, n, sa.get(), rank.get(), facts.get(), nearPass);
                    Located ahead[kLag];
                    for (std::int32_t p = 0; p < n + kLag; ++p) {
                        const std::int32_t at = p - kLag;
                        if (at >= 0) {
                            result.push_back(scanner.Measure(at, ahead[at % kLag]));
                            if (progress && (at & 0xFFFFF) == 0xFFFFF)
                                progress(kSortShare + (1 - kSortShare) * at / n);
                        }
                        if (p < n) scanner.Locate(p, ahead[p % kLag]);
                    }
                });
    return result;
}
