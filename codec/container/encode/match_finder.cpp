// Longest matches per distance class. The far and near windows are searched
// through the suffix ranks (WindowSearch); the short window and a quick test
// of whether the longer windows hold a three-byte match at all go through
// the two-byte chains. A far match inside the near window settles that
// window too: nothing there is longer.
//
// A block starts by passing through the far window's length of positions
// before it, so its windows and chains hold exactly what one search from the
// beginning of the input would have there. The chains go over the whole
// block first: they and the windows' sets each fill much of the caches.
// Then positions flow through a short pipeline: far neighbours are located
// kLag positions before they are measured, so where their positions are
// kept has arrived from memory by then. The near window, searched only when
// the far match leaves it open, is kept and searched in the second stage.
#include "match_finder.h"

#include <algorithm>
#include <new>
#include <vector>

#include "pair_chains.h"

namespace {

using namespace payload;
using containerenc::Match;

constexpr int kProbeSteps = 8;  // chain links tried before searching anyway
constexpr std::int32_t kLag = 4;
static_assert(kLag <= WindowSearch::kMeasureLag);
constexpr std::int32_t kReportMask = (1 << 18) - 1;  // positions between progress counts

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
    explicit ChainFacts(std::uint16_t bits) : bits_(bits) {}
    std::uint16_t Bits() const { return bits_; }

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

// What the first stage learned about one position.
struct Located {
    ChainFacts facts;
    Neighbours far;
};

}  // namespace

MatchFinder::MatchFinder(const std::uint8_t* data, std::int32_t n, const std::int32_t* rank)
    : data_(data),
      n_(n),
      far_(data, n, rank, kFarMaxDistance, kFarCount255),
      near_(data, n, rank, kNearMaxDistance, kNearMaxCount, &far_) {}

void MatchFinder::Find(std::int32_t begin, std::int32_t end, MatchSet* out, DoneCount& done,
                       const std::function<void()>& report) {
    facts_.resize(std::size_t(end - begin));
    {
        PairChains chains(data_, n_, kFarMaxDistance);
        for (std::int32_t p = std::max(0, begin - kFarMaxDistance); p < begin; ++p) chains.Add(p);
        for (std::int32_t p = begin; p < end; ++p) {
            facts_[std::size_t(p - begin)] =
                ChainFacts(chains.NearestTriple(p, kProbeSteps), chains.Longest(p, kShortMaxDistance, kShortMaxCount))
                    .Bits();
            chains.Add(p);
        }
    }
    far_.StartAt(begin, end);
    near_.StartAt(begin, end);

    // First stage, in increasing order of p.
    auto locate = [&](std::int32_t p, Located& located) {
        located.facts = ChainFacts(facts_[std::size_t(p - begin)]);
        if (located.facts.FarNeeded()) located.far = far_.Locate(p);
        far_.Advance(p);
    };
    // Second stage, in increasing order of p.
    auto measure = [&](std::int32_t p, const Located& located) {
        Match f, m;
        if (located.facts.FarNeeded())
            f = far_.Measure(p, located.far);
        else
            far_.Skip();
        if (f.distance > 0 && f.distance <= kNearMaxDistance) {
            m = {std::min(f.length, kNearMaxCount), f.distance};
            near_.Skip();
        } else if (located.facts.NearNeeded()) {
            m = near_.Measure(p, near_.Locate(p));
        } else {
            near_.Skip();
        }
        near_.Advance(p);
        // Likewise a near match inside the short window; otherwise the chains
        // found the longest match of two bytes or more.
        const Match s = m.distance > 0 && m.distance <= kShortMaxDistance && m.length >= kShortMinCount
                            ? Match{std::min(m.length, kShortMaxCount), m.distance}
                            : located.facts.Short();
        MatchSet& set = *new (out + (p - begin)) MatchSet();
        set.SetFar(f);
        set.SetNear(m);
        set.SetShort(s);
    };

    Located ahead[kLag];
    for (std::int32_t p = begin; p < end + kLag; ++p) {
        const std::int32_t at = p - kLag;
        if (at >= begin) {
            measure(at, ahead[at % kLag]);
            if (((at - begin) & kReportMask) == kReportMask) {
                done.store(at - begin, std::memory_order_relaxed);
                if (report) report();
            }
        }
        if (p < end) locate(p, ahead[p % kLag]);
    }
    done.store(end - begin, std::memory_order_relaxed);
}
