// Rounds from the end of the input: in each, the second core searches one
// block and the calling thread the block below it, then parses the round
// before, from its last position down, while the second core may still be
// searching. A round's search reads the ranks of its own blocks and of the
// far window's length below them only, and the parse writes the steps of
// the round before, above them all, so the two never touch the same place.
// The parse's steps go over the ranks of positions no search needs again.
//
// Progress is reported from the calling thread: the second core counts its
// positions where that thread reads them.
#include "match_and_parse.h"

#include <algorithm>
#include <vector>

#include "large_buffer.h"
#include "match_finder.h"
#include "optimal_parse.h"
#include "parsed_step.h"
#include "run_together.h"

namespace {

constexpr std::int32_t kReportMask = (1 << 18) - 1;  // positions parsed between progress reports

// One round's blocks: the helper's [mainEnd, helperEnd), the main thread's
// [mainBegin, mainEnd), and where each block's matches are kept.
struct Round {
    std::int32_t mainBegin = 0, mainEnd = 0, helperEnd = 0;
    MatchSet* helperMatches = nullptr;
    MatchSet* mainMatches = nullptr;
};

}  // namespace

void MatchAndParse(const std::uint8_t* data, std::int32_t n, std::int32_t* ranks, const ProgressFn& progress,
                   RoundBlocks blocks) {
    const double all = std::max(1.0, double(n));
    MatchFinder helperFinder(data, n, ranks), mainFinder(data, n, ranks);
    // Two rounds' matches: the round searched and the round parsed, each
    // made when a round first needs it, and written in full by the search
    // before the parse reads it.
    LargeArray<MatchSet> kept[2][2];
    auto keep = [&](int parity, int side, std::int32_t size) {
        if (!kept[parity][side]) kept[parity][side] = NewLargeArray<MatchSet>(std::size_t(size));
        return kept[parity][side].get();
    };
    StepParser parser(n);
    std::uint32_t* steps = reinterpret_cast<std::uint32_t*>(ranks);

    std::int32_t parsed = 0;  // positions parsed in the round being parsed
    auto parseBlock = [&](std::int32_t begin, std::int32_t end, const MatchSet* matches,
                          const std::function<void()>& report) {
        for (std::int32_t p = end - 1; p >= begin; --p) {
            steps[p] = containerenc::PackStep(parser.Next(p, matches[p - begin]));
            if ((++parsed & kReportMask) == 0 && report) report();
        }
    };
    auto parseRound = [&](const Round& r, const std::function<void()>& report) {
        parsed = 0;
        parseBlock(r.mainEnd, r.helperEnd, r.helperMatches, report);
        parseBlock(r.mainBegin, r.mainEnd, r.mainMatches, report);
    };

    std::int32_t searched = 0;  // positions of the rounds searched in full
    MatchFinder::DoneCount helperDone{0}, mainDone{0};
    std::function<void()> matching;
    if (progress) {
        progress(PackStep::kMatching, 0);
        matching = [&] {
            const double done =
                searched + helperDone.load(std::memory_order_relaxed) + mainDone.load(std::memory_order_relaxed);
            progress(PackStep::kMatching, std::min(done / all, 1.0));
        };
    }
    Round previous;
    bool anyPrevious = false;
    for (std::int32_t high = n, parity = 0; high > 0; parity ^= 1) {
        Round round;
        round.helperEnd = high;
        round.mainEnd = std::max(0, high - blocks.helper);
        round.mainBegin = std::max(0, round.mainEnd - blocks.main);
        round.helperMatches = keep(parity, 0, std::min(blocks.helper, n));
        round.mainMatches = keep(parity, 1, std::min(blocks.main, n));
        helperDone = mainDone = 0;
        RunTogether([&] { helperFinder.Find(round.mainEnd, round.helperEnd, round.helperMatches, helperDone); },
                    [&] {
                        if (round.mainBegin < round.mainEnd)
                            mainFinder.Find(round.mainBegin, round.mainEnd, round.mainMatches, mainDone, matching);
                        if (anyPrevious) parseRound(previous, matching);
                    },
                    matching);
        searched += round.helperEnd - round.mainBegin;
        helperDone = mainDone = 0;
        previous = round;
        anyPrevious = true;
        high = round.mainBegin;
    }
    if (progress) {
        progress(PackStep::kMatching, 1);
        progress(PackStep::kParsing, 0);
    }
    std::function<void()> parsing;
    if (progress) {
        const double last = std::max(1.0, double(previous.helperEnd - previous.mainBegin));
        parsing = [&progress, &parsed, last] { progress(PackStep::kParsing, std::min(parsed / last, 1.0)); };
    }
    if (anyPrevious) parseRound(previous, parsing);
    if (progress) progress(PackStep::kParsing, 1);
}
