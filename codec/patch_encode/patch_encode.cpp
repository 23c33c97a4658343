// The patch encoder: a least-price parse over windows of NEW, each settled
// and coded before the next, so its prices follow the adaptive model. In a
// window every position keeps its cheapest way in, with the registers that
// way leaves; from there a literal, a one-byte rep, the four rep distances,
// the anchor and the suffix-array matches are priced at every length. A match
// of the nice length or more ends the window and is taken whole.
#include "patch_encode.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <memory>
#include <string>

#include "exceptions.h"
#include "exe_plan.h"
#include "patch_encoder_messages.h"
#include "patch_match_finder.h"
#include "run_together.h"
#include "step_coder.h"

namespace patchenc {
namespace {

using namespace patchfmt;

constexpr std::uint32_t kWindow = 1024;             // positions of NEW one window weighs at most
constexpr std::uint32_t kRefreshSteps = 128;        // steps coded between refreshes of the cached prices
constexpr std::uint32_t kProgressBytes = 1u << 14;  // NEW's bytes coded between progress reports

struct Node {
    std::uint32_t price;
    std::uint32_t from;  // the node the step into this one starts at
    Step step;
    Registers regs;  // once the node is reached in order
};

class Parser {
public:
    Parser(const Text& text, StepCoder& coder, MatchFinder& finder, std::uint32_t nice)
        : text_(text), coder_(coder), finder_(finder), nice_(nice), nodes_(kWindow + nice + 1) {
        for (Node& n : nodes_) n.price = kInfinitePrice;
    }

    // The steps from p0, with the registers regs0, to the place the parse
    // settles on.
    void Window(std::uint32_t p0, const Registers& regs0, std::vector<Step>& steps);

private:
    void Relax(std::uint32_t to, std::uint32_t price, const Step& step, std::uint32_t from) {
        Node& n = nodes_[to];
        if (price >= n.price) return;
        n.price = price;
        n.step = step;
        n.from = from;
        touched_ = std::max(touched_, to);
    }
    // The matches at p from the finder, the reps and the anchor; false when
    // one reaches maxLength (the nice length or NEW's end).
    bool Gather(std::uint32_t p, const Registers& regs, std::uint32_t maxLength);
    Step Longest(std::uint32_t p, const Registers& regs);
    void RelaxAll(std::uint32_t i, std::uint32_t p, const Registers& regs);

    const Text& text_;
    StepCoder& coder_;
    MatchFinder& finder_;
    std::uint32_t nice_;
    std::vector<Node> nodes_;
    std::uint32_t touched_ = 0;
    std::vector<Candidate> candidates_;
    std::vector<std::array<std::uint32_t, kLenStates>> distancePrices_;  // of each candidate, by length state
    std::uint32_t repLength_[kReps] = {};
};

bool Parser::Gather(std::uint32_t p, const Registers& regs, std::uint32_t maxLength) {
    const std::uint32_t g = text_.Limit(p);
    bool reaches = false;
    for (int k = 0; k < kReps; ++k) {
        const std::uint32_t d = regs.reps[k];
        repLength_[k] = 0;
        if (d > g || std::find(regs.reps, regs.reps + k, d) != regs.reps + k) continue;
        repLength_[k] = AgreeLength(text_.data, g - d, g, maxLength);
        if (repLength_[k] < std::uint32_t(kMinMatch)) repLength_[k] = 0;
        reaches |= repLength_[k] == maxLength;
    }
    finder_.Find(p, maxLength, candidates_);
    const std::uint32_t a = regs.anchor;
    if (a >= 1 && a <= g && std::find(regs.reps, regs.reps + kReps, a) == regs.reps + kReps) {
        const std::uint32_t len = AgreeLength(text_.data, g - a, g, maxLength);
        if (len >= std::uint32_t(kMinMatch)) {
            candidates_.push_back({len, a});
            std::sort(candidates_.begin(), candidates_.end(),
                      [](const Candidate& x, const Candidate& y) { return x.length > y.length; });
        }
    }
    return reaches || (!candidates_.empty() && candidates_[0].length == maxLength);
}

// The longest of the gathered matches, measured to NEW's end; a rep first
// among equals.
Step Parser::Longest(std::uint32_t p, const Registers& regs) {
    const std::uint32_t g = text_.Limit(p), left = text_.newSize - p;
    Step best;
    best.length = 0;
    for (int k = 0; k < kReps; ++k) {
        if (repLength_[k] == 0) continue;
        const std::uint32_t len = AgreeLength(text_.data, g - regs.reps[k], g, left);
        if (len > best.length) best = {RepStep(k), len, 0};
    }
    for (const Candidate& c : candidates_) {
        const std::uint32_t len = AgreeLength(text_.data, g - c.distance, g, left);
        if (len > best.length) best = {StepKind::kMatch, len, c.distance};
    }
    return best;
}

void Parser::RelaxAll(std::uint32_t i, std::uint32_t p, const Registers& regs) {
    const std::uint32_t base = nodes_[i].price, g = text_.Limit(p);
    Relax(i + 1, base + coder_.LiteralPrice(p, regs), Step{}, i);
    if (regs.reps[0] <= g && text_.data[g - regs.reps[0]] == text_.data[g])
        Relax(i + 1, base + coder_.ShortRepPrice(p, regs), Step{StepKind::kShortRep, 1, 0}, i);
    for (int k = 0; k < kReps; ++k) {
        if (repLength_[k] == 0) continue;
        const std::uint32_t flags = base + coder_.RepPrice(k, p, regs);
        for (std::uint32_t len = kMinMatch; len <= repLength_[k]; ++len)
            Relax(i + len, flags + coder_.RepLengthPrice(len, p), Step{RepStep(k), len, 0}, i);
    }
    if (candidates_.empty()) return;
    // Longest first: every length up to a candidate's may use its distance,
    // so each length takes the cheapest distance among those reaching it.
    const std::uint32_t flags = base + coder_.MatchFlagsPrice(p, regs);
    constexpr std::uint32_t kLongLengthState = kMinMatch + kLenStates - 1;
    distancePrices_.resize(candidates_.size());
    for (std::size_t k = 0; k < candidates_.size(); ++k)
        coder_.DistancePricesByLenState(candidates_[k].distance, regs, distancePrices_[k]);
    std::uint32_t bestPrice = kInfinitePrice, bestDistance = 0;
    std::size_t j = 0;
    for (std::uint32_t len = candidates_[0].length; len >= std::uint32_t(kMinMatch); --len) {
        for (; j < candidates_.size() && candidates_[j].length >= len; ++j) {
            const std::uint32_t price = distancePrices_[j][kLenStates - 1];
            if (price < bestPrice) {
                bestPrice = price;
                bestDistance = candidates_[j].distance;
            }
        }
        std::uint32_t price = bestPrice, distance = bestDistance;
        if (len < kLongLengthState) {
            const int ls = LenState(len);
            price = kInfinitePrice;
            for (std::size_t k = 0; k < j; ++k) {
                const std::uint32_t exact = distancePrices_[k][ls];
                if (exact < price) {
                    price = exact;
                    distance = candidates_[k].distance;
                }
            }
        }
        Relax(i + len, flags + coder_.MatchLengthPrice(len, p) + price, Step{StepKind::kMatch, len, distance}, i);
    }
}

void Parser::Window(std::uint32_t p0, const Registers& regs0, std::vector<Step>& steps) {
    steps.clear();
    for (std::uint32_t j = 1; j <= touched_; ++j) nodes_[j].price = kInfinitePrice;
    touched_ = 0;
    nodes_[0].price = 0;
    nodes_[0].regs = regs0;
    const std::uint32_t end = std::min(kWindow, text_.newSize - p0);
    std::uint32_t stop = end;
    for (std::uint32_t i = 0; i < end; ++i) {
        Node& n = nodes_[i];
        if (i > 0) {
            const Node& from = nodes_[n.from];
            n.regs = from.regs;
            Advance(n.regs, n.step, DistanceOf(from.regs, n.step), p0 + n.from);
        }
        const std::uint32_t p = p0 + i;
        const std::uint32_t maxLength = std::min(nice_, text_.newSize - p);
        if (maxLength >= std::uint32_t(kMinMatch) && Gather(p, n.regs, maxLength)) {
            if (i == 0) {
                steps.push_back(Longest(p, n.regs));
                return;
            }
            stop = i;
            break;
        }
        if (maxLength < std::uint32_t(kMinMatch)) {
            std::fill(std::begin(repLength_), std::end(repLength_), 0u);
            candidates_.clear();
        }
        RelaxAll(i, p, n.regs);
    }
    for (std::uint32_t j = stop; j > 0; j = nodes_[j].from) steps.push_back(nodes_[j].step);
    std::reverse(steps.begin(), steps.end());
}

using StepProgressFn = std::function<void(PatchStep step, double done)>;

// OLD (or OLD') then NEW in one buffer, and their match finder: what the
// parse needs.
struct Sorted {
    Sorted(const std::uint8_t* old, std::size_t oldSize, const std::uint8_t* newData, std::size_t newSize, int pb,
           const std::function<void(double)>& sorting)
        : data(oldSize + newSize) {
        std::copy(old, old + oldSize, data.begin());
        std::copy(newData, newData + newSize, data.begin() + std::ptrdiff_t(oldSize));
        text = Text{data.data(), std::uint32_t(oldSize), std::uint32_t(newSize), pb};
        finder = std::make_unique<MatchFinder>(text.data, text.oldSize, text.newSize, sorting);
    }

    std::vector<std::uint8_t> data;
    Text text{};
    std::unique_ptr<MatchFinder> finder;
};

// The coded stream of NEW, after the given start, reporting the coding step.
std::vector<std::uint8_t> Parse(Sorted& sorted, const PatchOptions& options, std::vector<std::uint8_t> out,
                                const StepProgressFn& progress) {
    const Text& text = sorted.text;
    MatchFinder& finder = *sorted.finder;
    auto coder = std::make_unique<StepCoder>(text, out);
    if (progress) progress(PatchStep::kCoding, 0);
    Parser parser(text, *coder, finder, std::max<std::uint32_t>(options.niceLength, patchfmt::kMinMatch + 1));
    Registers regs;
    regs.anchor = text.oldSize;
    std::vector<Step> steps;
    std::uint32_t since = 0, reported = 0;
    for (std::uint32_t p = 0; p < text.newSize;) {
        parser.Window(p, regs, steps);
        for (const Step& step : steps) {
            coder->Encode(step, p, regs);
            p += step.length;
        }
        if (progress && p - reported >= kProgressBytes) {
            progress(PatchStep::kCoding, double(p) / text.newSize);
            reported = p;
        }
        since += std::uint32_t(steps.size());
        if (since >= kRefreshSteps) {
            coder->RefreshPrices();
            since = 0;
        }
    }
    coder->Flush();
    if (progress) progress(PatchStep::kCoding, 1);
    return out;
}

// The coded stream of NEW over old (OLD or OLD'), after the given start.
std::vector<std::uint8_t> Code(const std::uint8_t* old, std::size_t oldSize, const std::uint8_t* newData,
                               std::size_t newSize, const PatchOptions& options, std::vector<std::uint8_t> out,
                               const StepProgressFn& progress) {
    std::function<void(double)> sorting;
    if (progress) sorting = [&progress](double done) { progress(PatchStep::kSorting, done); };
    Sorted sorted(old, oldSize, newData, newSize, options.pb, sorting);
    return Parse(sorted, options, std::move(out), progress);
}

// Where a coding stands, for reporting two as one: its step's number, then
// the share of the step done in 2^-20ths.
class Place {
public:
    static constexpr std::uint32_t kShareBits = 20, kWhole = (1u << kShareBits) - 1;

    static std::uint32_t Of(PatchStep step, double done) {
        return std::uint32_t(step) << kShareBits | std::uint32_t(std::clamp(done, 0.0, 1.0) * kWhole);
    }
    static PatchStep Step(std::uint32_t place) { return PatchStep(place >> kShareBits); }
    static double Done(std::uint32_t place) { return double(place & kWhole) / kWhole; }
};

// OLD and OLD' coded on two cores; the smaller patch is kept. The coding on
// the calling thread reports, now and then and while it waits for the
// other, the place of the one behind.
std::vector<std::uint8_t> CodeBothWays(const std::uint8_t* old, const std::uint8_t* relocated, std::size_t oldSize,
                                       const std::uint8_t* newData, std::size_t newSize, const PatchOptions& options,
                                       std::vector<std::uint8_t> start, std::vector<std::uint8_t> staged) {
    const std::uint32_t first = Place::Of(PatchStep::kSorting, 0);
    std::atomic<std::uint32_t> plainAt{first};
    std::uint32_t stagedAt = first, shown = first;
    StepProgressFn plainProgress, stagedProgress;
    std::function<void()> reportSlower;
    if (options.progress) {
        // Rising, with each step passed ended at 1 and the next begun at 0.
        reportSlower = [&] {
            const std::uint32_t at = std::max(shown, std::min(stagedAt, plainAt.load(std::memory_order_relaxed)));
            while (Place::Step(shown) < Place::Step(at)) {
                options.progress(Place::Step(shown), 1);
                shown = Place::Of(PatchStep(int(Place::Step(shown)) + 1), 0);
                options.progress(Place::Step(shown), 0);
            }
            shown = at;
            options.progress(Place::Step(shown), Place::Done(shown));
        };
        plainProgress = [&](PatchStep step, double done) {
            plainAt.store(Place::Of(step, done), std::memory_order_relaxed);
        };
        stagedProgress = [&](PatchStep step, double done) {
            stagedAt = Place::Of(step, done);
            reportSlower();
        };
    }
    std::vector<std::uint8_t> plain;
    RunTogether(
        [&] { plain = Code(old, oldSize, newData, newSize, options, std::move(start), plainProgress); },
        [&] { staged = Code(relocated, oldSize, newData, newSize, options, std::move(staged), stagedProgress); },
        reportSlower);
    if (reportSlower) reportSlower();  // both are done: the end of coding
    return staged.size() < plain.size() ? staged : plain;
}

// Whether the stage rewrites at least one byte of OLD in 400. Where it
// rewrites fewer (the images' references are a small part of the builds, or
// few of them move) its block and the refs it moves wrongly cost more than
// it saves, as on 21 MB of libraries after one PE image; the builds that
// gain have references all through them and it rewrites 1 % of OLD or more.
bool RewritesEnough(const std::uint8_t* old, const std::uint8_t* relocated, std::size_t oldSize) {
    constexpr std::size_t kShare = 400;
    std::size_t rewritten = 0;
    for (std::size_t i = 0; i < oldSize; ++i) rewritten += old[i] != relocated[i];
    return rewritten * kShare >= oldSize;
}

// The stage for a pair, reported as the analysing step: false where it has
// none; else OLD' in relocated, and staged holds the start's copy with the
// stage's version and block.
bool PlanStaged(const std::uint8_t* old, std::size_t oldSize, const std::uint8_t* newData, std::size_t newSize,
                const PatchOptions& options, const std::vector<std::uint8_t>& start,
                std::vector<std::uint8_t>& relocated, std::vector<std::uint8_t>& staged) {
    std::function<void(double)> analysing;
    if (options.progress) {
        options.progress(PatchStep::kAnalysing, 0);
        analysing = [&options](double done) { options.progress(PatchStep::kAnalysing, done); };
    }
    exe::Stage stage;
    bool staging = false;
    if (PlanStage(old, std::uint32_t(oldSize), newData, std::uint32_t(newSize), stage, analysing)) {
        relocated.assign(old, old + oldSize);
        staging = stage.Relocate(relocated.data(), std::uint32_t(oldSize));
    }
    if (options.progress) options.progress(PatchStep::kAnalysing, 1);
    if (!staging) return false;
    staged = start;
    Header header;
    header.Read(staged.data());
    header.version = kVersionStage;
    header.Write(staged.data());
    WriteStage(stage, staged);
    return true;
}

// A pair past the both-ways limit, coded once. OLD||NEW is sorted on the
// other core while the stage is planned; where the stage is taken, that sort
// stops at its next report and the patch is made over OLD'.
std::vector<std::uint8_t> CodeOnce(const std::uint8_t* old, std::size_t oldSize, const std::uint8_t* newData,
                                   std::size_t newSize, const PatchOptions& options, std::vector<std::uint8_t> start) {
    struct Stopped {};
    std::unique_ptr<Sorted> plain;
    std::atomic<bool> stop{false}, sorted{false};
    std::atomic<std::uint32_t> sortedShare{0};  // in 2^-20ths
    constexpr double kWhole = double(1u << 20);
    const auto sortPlain = [&] {
        try {
            plain = std::make_unique<Sorted>(old, oldSize, newData, newSize, options.pb, [&](double done) {
                if (stop.load(std::memory_order_relaxed)) throw Stopped{};
                sortedShare.store(std::uint32_t(done * kWhole), std::memory_order_relaxed);
            });
            if (stop.load()) plain.reset();
        } catch (const Stopped&) {
        }
        sorted.store(true);
    };
    std::vector<std::uint8_t> staged, relocated, patch;
    bool planned = false;
    double shown = 0;
    const auto reportSort = [&] {
        if (!planned || !options.progress) return;
        shown = std::max(shown, double(sortedShare.load(std::memory_order_relaxed)) / kWhole);
        options.progress(PatchStep::kSorting, shown);
    };
    const auto plan = [&] {
        if (PlanStaged(old, oldSize, newData, newSize, options, start, relocated, staged) &&
            RewritesEnough(old, relocated.data(), oldSize)) {
            stop.store(true);
            if (sorted.load()) plain.reset();
            patch = Code(relocated.data(), oldSize, newData, newSize, options, std::move(staged), options.progress);
            return;
        }
        relocated = {};
        planned = true;
        if (options.progress) options.progress(PatchStep::kSorting, 0);
        reportSort();
    };
    RunTogether(sortPlain, plan, reportSort);
    if (!planned) return patch;
    if (options.progress) options.progress(PatchStep::kSorting, 1);
    return Parse(*plain, options, std::move(start), options.progress);
}

}  // namespace
}  // namespace patchenc

std::vector<std::uint8_t> EncodePatch(const std::uint8_t* old, std::size_t oldSize, const std::uint8_t* newData,
                                      std::size_t newSize, const PatchOptions& options) {
    if (oldSize > patchfmt::kMaxSize || newSize > patchfmt::kMaxSize)
        throw Exception(FormatMessage1(patch_encoder_msg::kBuildTooLarge, std::to_string(std::max(oldSize, newSize))));
    std::vector<std::uint8_t> start(patchfmt::kHeaderSize);
    patchfmt::Header header;
    header.pb = options.pb;
    header.oldSize = std::uint32_t(oldSize);
    header.newSize = std::uint32_t(newSize);
    header.Write(start.data());

    if (options.exeStage == ExeStage::kOff)
        return patchenc::Code(old, oldSize, newData, newSize, options, std::move(start), options.progress);
    if (options.exeStage == ExeStage::kAuto && oldSize + newSize > options.bothWaysLimit)
        return patchenc::CodeOnce(old, oldSize, newData, newSize, options, std::move(start));
    std::vector<std::uint8_t> relocated, staged;
    if (!patchenc::PlanStaged(old, oldSize, newData, newSize, options, start, relocated, staged))
        return patchenc::Code(old, oldSize, newData, newSize, options, std::move(start), options.progress);
    if (options.exeStage == ExeStage::kOn)
        return patchenc::Code(relocated.data(), oldSize, newData, newSize, options, std::move(staged),
                              options.progress);
    return patchenc::CodeBothWays(old, relocated.data(), oldSize, newData, newSize, options, std::move(start),
                                  std::move(staged));
}
