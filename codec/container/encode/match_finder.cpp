// Longest matches per distance class. The far and near windows are searched
// through the suffix array (WindowSearch); the short window and a quick test
// of whether the longer windows hold a three-byte match at all go through
// the two-byte chains. A far match inside the near window settles that
// window too: nothing there is longer.
//
// The chains need no suffix array, so they are walked for every position on
// a second core while the suffix array is built. The window search then
// runs as two halves of the input, one per core: a window holds only the
// last positions before p, so a half that first passes through the window's
// length of positions before its start finds exactly what one search from
// the beginning would. Within a half, positions flow through a short
// pipeline: far neighbours are located kLag positions before they are
// measured, so the suffix array entries they need have arrived from memory
// by then. The near window, searched only when the far match leaves it
// open, is kept and searched in the second stage.
//
// Progress is reported from the calling thread: the work on the second core
// counts its positions where that thread reads them, and the calling thread
// goes on reporting them when its own part is done first.
#include "match_finder.h"

#include <algorithm>
#include <atomic>

#include "large_buffer.h"
#include "pair_chains.h"
#include "run_together.h"
#include "suffix_array.h"
#include "window_search.h"

namespace {

using namespace payload;
using containerenc::Match;

constexpr int kProbeSteps = 8;  // chain links tried before searching anyway
constexpr std::int32_t kLag = 4;
constexpr std::int32_t kReportMask = (1 << 18) - 1;  // positions between progress counts

// Positions done by work on another core.
using DoneCount = std::atomic<std::int32_t>;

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
void WalkChains(const std::uint8_t* data, std::int32_t n, ChainFacts* facts, DoneCount& done) {
    PairChains chains(data, n, kFarMaxDistance);
    for (std::int32_t p = 0; p < n; ++p) {
        const std::int32_t triple = chains.NearestTriple(p, kProbeSteps);
        facts[p] = ChainFacts(triple, chains.Longest(p, kShortMaxDistance, kShortMaxCount));
        chains.Add(p);
        if ((p & kReportMask) == 0) done.store(p, std::memory_order_relaxed);
    }
    done.store(n, std::memory_order_relaxed);
}

// What the first stage learned about one position.
struct Located {
    ChainFacts facts;
    Neighbours far;
};

class Scanner {
public:
    Scanner(const std::uint8_t* data, std::int32_t n, const std::int32_t* sa, const std::int32_t* rank,
            const ChainFacts* facts)
        : facts_(facts),
          far_(data, n, sa, rank, kFarMaxDistance, kFarCount255),
          near_(data, n, sa, rank, kNearMaxDistance, kNearMaxCount) {}

    // Fills the windows with the positions before `begin` they hold there.
    void StartAt(std::int32_t begin) {
        for (std::int32_t p = std::max(0, begin - kFarMaxDistance); p < begin; ++p) {
            far_.Advance(p);
            near_.Advance(p);
        }
    }

    // First stage, in increasing order of p.
    void Locate(std::int32_t p, Located& out) {
        out.facts = facts_[p];
        if (out.facts.FarNeeded()) out.far = far_.Locate(p);
        far_.Advance(p);
    }

    // Second stage, in increasing order of p.
    MatchSet Measure(std::int32_t p, const Located& in) {
        Match f, m;
        if (in.facts.FarNeeded())
            f = far_.Measure(p, in.far);
        else
            far_.Skip();
        if (f.distance > 0 && f.distance <= kNearMaxDistance) {
            m = {std::min(f.length, kNearMaxCount), f.distance};
            near_.Skip();
        } else if (in.facts.NearNeeded()) {
            m = near_.Measure(p, near_.Locate(p));
        } else {
            near_.Skip();
        }
        near_.Advance(p);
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
    WindowSearch far_, near_;
};

// The window search over positions [begin, end) into result[begin, end),
// counting its positions done into `done` (and telling `report` when given).
void SearchWindows(const std::uint8_t* data, std::int32_t n, const std::int32_t* sa, const std::int32_t* rank,
                   const ChainFacts* facts, std::int32_t begin, std::int32_t end, MatchSet* result, DoneCount& done,
                   const std::function<void()>& report) {
    Scanner scanner(data, n, sa, rank, facts);
    scanner.StartAt(begin);
    Located ahead[kLag];
    for (std::int32_t p = begin; p < end + kLag; ++p) {
        const std::int32_t at = p - kLag;
        if (at >= begin) {
            result[at] = scanner.Measure(at, ahead[at % kLag]);
            if (((at - begin) & kReportMask) == kReportMask) {
                done.store(at - begin, std::memory_order_relaxed);
                if (report) report();
            }
        }
        if (p < end) scanner.Locate(p, ahead[p % kLag]);
    }
    done.store(end - begin, std::memory_order_relaxed);
}

}  // namespace

std::vector<MatchSet> FindMatches(const std::uint8_t* data, std::size_t size, const ProgressFn& progress) {
    const auto n = static_cast<std::int32_t>(size);
    const double all = std::max(1.0, double(n));
    std::vector<MatchSet> result(size);

    const LargeArray<ChainFacts> facts = NewLargeArray<ChainFacts>(size);
    const LargeArray<std::int32_t> sa = NewLargeArray<std::int32_t>(size);
    const LargeArray<std::int32_t> rank = NewLargeArray<std::int32_t>(size);
    // Sorting is done when the chains are walked too; a sort done first
    // tells how far they have come while it waits.
    DoneCount walked{0};
    double sorted = 0;
    auto sortingState = [&] { return std::min(sorted, walked.load(std::memory_order_relaxed) / all); };
    SortProgressFn sorting;
    std::function<void()> waitingForChains;
    if (progress) {
        progress(PackStep::kSorting, 0);
        sorting = [&](double done) {
            sorted = done;
            progress(PackStep::kSorting, sortingState());
        };
        waitingForChains = [&] { progress(PackStep::kSorting, sortingState()); };
    }
    RunTogether([&] { WalkChains(data, n, facts.get(), walked); },
                [&] { SortSuffixes(data, size, sa.get(), rank.get(), sorting); }, waitingForChains);
    if (progress) progress(PackStep::kSorting, 1);

    // Each half counts its positions; the first half's thread reports both,
    // and goes on reporting while it waits for the second.
    const std::int32_t middle = n / 2;
    DoneCount firstHalf{0}, secondHalf{0};
    std::function<void()> matching;
    if (progress) {
        progress(PackStep::kMatching, 0);
        matching = [&] {
            const double done = firstHalf.load(std::memory_order_relaxed) + secondHalf.load(std::memory_order_relaxed);
            progress(PackStep::kMatching, std::min(done / all, 1.0));
        };
    }
    RunTogether(
        [&] { SearchWindows(data, n, sa.get(), rank.get(), facts.get(), middle, n, result.data(), secondHalf, {}); },
        [&] {
            SearchWindows(data, n, sa.get(), rank.get(), facts.get(), 0, middle, result.data(), firstHalf, matching);
        },
        matching);
    if (progress) progress(PackStep::kMatching, 1);
    return result;
}
