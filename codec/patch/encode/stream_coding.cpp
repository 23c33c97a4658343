// The parse-and-code loop (stream_coding.h), in one pass or in two halves.
#include "stream_coding.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>

#include "patch_parser.h"
#include "run_together.h"

namespace patchenc {
namespace {

constexpr std::uint32_t kRefreshSteps = 128;        // steps coded between refreshes of the cached prices
constexpr std::uint32_t kProgressBytes = 1u << 14;  // NEW's bytes coded between reports of the place reached
// The second half's own coder keeps no more of its bytes than this.
constexpr std::size_t kDroppedBytes = 64u << 10;

// A copy of the second half and the literals before it, by the distance it
// copies from (a rep's too): a short rep or a match. A last entry with
// length 0 holds the literals after the last copy. Twelve bytes: a large
// build's second half makes millions.
struct Copy {
    std::uint32_t literals;
    std::uint32_t length : 31;  // NEW's bytes, at most patchfmt::kMaxSize
    std::uint32_t shortRep : 1;
    std::uint32_t distance;
};
static_assert(sizeof(Copy) == 12, "a copy packs into three words");

// Parses text's NEW from p to its end, from the registers regs, coding each
// step with coder. Tells `took` each step with its place and the distance it
// copies from (0 for a literal), and `at` now and then the place reached.
void ParseFrom(const Text& text, MatchFinder& finder, StepCoder& coder, std::uint32_t nice, std::uint32_t p,
               Registers& regs, const std::function<void(const Step&, std::uint32_t, std::uint32_t)>& took,
               const std::function<void(std::uint32_t)>& at) {
    Parser parser(text, coder, finder, std::max<std::uint32_t>(nice, patchfmt::kMinMatch + 1));
    std::vector<Step> steps;
    std::uint32_t since = 0, reported = p;
    while (p < text.newSize) {
        parser.Window(p, regs, steps);
        for (const Step& step : steps) {
            if (took) took(step, p, DistanceOf(regs, step));
            coder.Encode(step, p, regs);
            p += step.length;
        }
        if (at && p - reported >= kProgressBytes) {
            at(p);
            reported = p;
        }
        since += std::uint32_t(steps.size());
        if (since >= kRefreshSteps) {
            coder.RefreshPrices();
            since = 0;
        }
    }
}

// The step that copies what `copy` copies, in terms of regs: a rep where
// one of them holds its distance, else a new match; a short rep whose
// distance is not rep0 becomes a literal of the same byte.
Step InTermsOf(const Registers& regs, const Copy& copy) {
    const std::uint32_t* const end = regs.reps + patchfmt::kReps;
    const std::uint32_t* const rep = std::find(regs.reps, end, copy.distance);
    if (copy.shortRep) return rep == regs.reps ? Step{StepKind::kShortRep, 1, 0} : Step{};
    if (rep != end) return {RepStep(int(rep - regs.reps)), copy.length, 0};
    return {StepKind::kMatch, copy.length, copy.distance};
}

// The second half parsed on a helper while the first is parsed and coded
// here; then the second half's copies coded after it.
// The second half's parse starts warmUp bytes before it, so that its model
// and registers have learnt the builds when its own steps begin.
void CodeHalves(const Text& text, MatchFinder& finder, StepCoder& coder, std::uint32_t nice, std::uint32_t warmUp,
                Registers& regs, const std::function<void(double)>& coding) {
    const std::uint32_t mid = text.newSize / 2, warm = std::min(mid, warmUp);
    MatchFinder secondFinder(finder, mid - warm);
    // Millions of copies on a large build: kept in blocks, which grow
    // without moving them and without room to spare.
    std::deque<Copy> second{Copy{}};
    std::atomic<std::uint32_t> secondAt{mid};
    std::uint32_t firstAt = 0;
    std::function<void()> report;
    if (coding)
        report = [&] { coding(double(firstAt + secondAt.load(std::memory_order_relaxed) - mid) / text.newSize); };

    const auto parseSecond = [&] {
        std::vector<std::uint8_t> dropped;
        StepCoder own(text, dropped);
        Registers ownRegs;
        ownRegs.anchor = text.oldSize;
        ParseFrom(
            text, secondFinder, own, nice, mid - warm, ownRegs,
            [&](const Step& step, std::uint32_t p, std::uint32_t distance) {
                // The own coder only appends to its bytes, which nothing
                // reads: they are let go as they come.
                if (dropped.size() >= kDroppedBytes) dropped.clear();
                const std::uint32_t end = p + step.length;
                if (end <= mid) return;  // the warm-up
                // A copy that starts in the warm-up keeps the part from mid
                // on, from the same distance (one byte of it as a literal).
                const std::uint32_t length = end - std::max(p, mid);
                if (step.kind == StepKind::kLiteral || (p < mid && length == 1)) {
                    second.back().literals += length;
                    return;
                }
                Copy& last = second.back();
                last.length = length;
                last.distance = distance;
                last.shortRep = step.kind == StepKind::kShortRep;
                second.push_back(Copy{});
            },
            // The warm-up is no part of the second half's share.
            [&](std::uint32_t p) { secondAt.store(std::max(p, mid), std::memory_order_relaxed); });
        secondAt.store(text.newSize, std::memory_order_relaxed);
    };
    const auto parseFirst = [&] {
        const Text first{text.data, text.oldSize, mid, text.pb};
        ParseFrom(first, finder, coder, nice, 0, regs, {}, [&](std::uint32_t p) {
            firstAt = p;
            if (report) report();
        });
        firstAt = mid;
    };
    RunTogether(parseSecond, parseFirst, report);

    std::uint32_t p = mid;
    for (const Copy& copy : second) {
        for (std::uint32_t i = 0; i < copy.literals; ++i) coder.Encode(Step{}, p++, regs);
        if (copy.length == 0) continue;
        const Step step = InTermsOf(regs, copy);
        coder.Encode(step, p, regs);
        p += step.length;
    }
}

}  // namespace

std::vector<std::uint8_t> CodeStream(const Text& text, MatchFinder& finder, std::uint32_t nice, HalvesTuning halves,
                                     std::vector<std::uint8_t> out, const std::function<void(double)>& coding,
                                     const std::vector<Cover>* covers) {
    auto coder = std::make_unique<StepCoder>(text, out);
    if (coding) coding(0);
    Registers regs;
    regs.anchor = text.oldSize;
    if (halves.from != 0 && text.newSize >= halves.from) {
        CodeHalves(text, finder, *coder, nice, halves.warmUp, regs, coding);
    } else {
        std::function<void(std::uint32_t)> at;
        if (coding) at = [&](std::uint32_t p) { coding(double(p) / text.newSize); };
        ParseFrom(text, finder, *coder, nice, 0, regs, {}, at);
    }
    if (covers) coder->EncodeCovers(*covers);
    coder->Flush();
    if (coding) coding(1);
    return out;
}

std::size_t CodedSizeFrom(const Text& text, MatchFinder& finder, std::uint32_t nice, std::uint32_t from) {
    std::vector<std::uint8_t> out;
    StepCoder coder(text, out);
    Registers regs;
    regs.anchor = text.oldSize;
    std::size_t before = 0;
    bool counting = from == 0;
    ParseFrom(text, finder, coder, nice, 0, regs,
              [&](const Step&, std::uint32_t p, std::uint32_t) {
                  if (!counting && p >= from) {
                      before = out.size();
                      counting = true;
                  }
              },
              {});
    coder.Flush();
    return out.size() - before;
}

}  // namespace patchenc
