// The parse's windows (patch_parser.h): the matches gathered at each
// position, every length of each priced from the cheapest way in.
#include "patch_parser.h"

#include <algorithm>
#include <iterator>

namespace patchenc {

using namespace patchfmt;

namespace {

constexpr std::uint32_t kWindow = 1024;  // positions of NEW one window weighs at most

}  // namespace

// The nodes hold kWindow + nice + 1 entries: a window weighs at most kWindow positions, and a step
// from its last one is at most nice bytes long, so every Relax target fits.
Parser::Parser(const Text& text, StepCoder& coder, MatchFinder& finder, std::uint32_t nice)
    : text_(text), coder_(coder), finder_(finder), nice_(nice), nodes_(kWindow + nice + 1) {
    // Only the constructor sets every price; each Window then resets just the nodes up to
    // touched_, so a node's first Relax always wins.
    for (Node& n : nodes_) n.price = kInfinitePrice;
}

bool Parser::Gather(std::uint32_t p, const Registers& regs, std::uint32_t maxLength) {
    const std::uint32_t g = text_.Limit(p);
    bool reaches = false;
    for (int k = 0; k < kReps; ++k) {
        const std::uint32_t d = regs.reps[k];
        repLength_[k] = 0;
        // A rep whose distance reaches before the text's start cannot be read, and one equal to an
        // earlier rep would price the same bytes again; both keep length 0, which later loops
        // treat as unusable.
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
            // Sorted by length, falling, which RelaxAll's sweep and the check of candidates_[0]
            // rely on; ties keep no set order.
            std::sort(candidates_.begin(), candidates_.end(),
                      [](const Candidate& x, const Candidate& y) { return x.length > y.length; });
        }
    }
    // True when some rep or match runs the whole of maxLength, which is the nice length or the
    // rest of NEW.
    return reaches || (!candidates_.empty() && candidates_[0].length == maxLength);
}

// The longest of the gathered matches, measured to NEW's end; a rep first
// among equals.
Step Parser::Longest(std::uint32_t p, const Registers& regs) {
    // Lengths are measured to NEW's end, not to maxLength, so a step taken whole runs as far as
    // the bytes agree; the strict comparison keeps the first of equals.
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
    // The literal is always priced, so node i + 1 is always reached and the backtrack from any
    // stop finds a path.
    Relax(i + 1, base + coder_.LiteralPrice(p, regs), Step{}, i);
    if (regs.reps[0] <= g && text_.data[g - regs.reps[0]] == text_.data[g])
        Relax(i + 1, base + coder_.ShortRepPrice(p, regs), Step{StepKind::kShortRep, 1, 0}, i);
    for (int k = 0; k < kReps; ++k) {
        if (repLength_[k] == 0) continue;
        // The rep's flag price is shared by all its lengths; each length adds only its own price.
        const std::uint32_t flags = base + coder_.RepPrice(k, p, regs);
        for (std::uint32_t len = kMinMatch; len <= repLength_[k]; ++len)
            Relax(i + len, flags + coder_.RepLengthPrice(len, p), Step{RepStep(k), len, 0}, i);
    }
    if (candidates_.empty()) return;
    // Longest first: every length up to a candidate's may use its distance,
    // so each length takes the cheapest distance among those reaching it.
    const std::uint32_t flags = base + coder_.MatchFlagsPrice(p, regs);
    // From this length on, all lengths share the last length state, so the running cheapest among
    // candidates reaching len is exact; shorter lengths have their own state and rescan all j
    // candidates.
    constexpr std::uint32_t kLongLengthState = kMinMatch + kLenStates - 1;
    distancePrices_.resize(candidates_.size());
    for (std::size_t k = 0; k < candidates_.size(); ++k)
        coder_.DistancePricesByLenState(candidates_[k].distance, regs, distancePrices_[k]);
    std::uint32_t bestPrice = kInfinitePrice, bestDistance = 0;
    std::size_t j = 0;
    // With candidates of length 10 at distance 100 and length 6 at distance 5, lengths 10 to 7 can
    // use only distance 100; at 6 the second joins, and the cheaper of the two is taken.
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
    // Only the nodes the last window relaxed are cleared; they may lie past its end by up to a
    // match's length.
    for (std::uint32_t j = 1; j <= touched_; ++j) nodes_[j].price = kInfinitePrice;
    touched_ = 0;
    nodes_[0].price = 0;
    nodes_[0].regs = regs0;
    const std::uint32_t end = std::min(kWindow, text_.newSize - p0);
    std::uint32_t stop = end;
    for (std::uint32_t i = 0; i < end; ++i) {
        Node& n = nodes_[i];
        // Every step into node i starts at an earlier node, already relaxed, so its price is
        // final; its registers are rebuilt by replaying that step on its predecessor's.
        if (i > 0) {
            const Node& from = nodes_[n.from];
            n.regs = from.regs;
            Advance(n.regs, n.step, DistanceOf(from.regs, n.step), p0 + n.from);
        }
        const std::uint32_t p = p0 + i;
        const std::uint32_t maxLength = std::min(nice_, text_.newSize - p);
        // A step reaching the nice length or NEW's end stops the weighing: at the window's start
        // it is taken alone, else the window ends at i and the next starts there.
        if (maxLength >= std::uint32_t(kMinMatch) && Gather(p, n.regs, maxLength)) {
            if (i == 0) {
                steps.push_back(Longest(p, n.regs));
                return;
            }
            stop = i;
            break;
        }
        // Gather was skipped, so the previous position's matches are cleared and only a literal
        // and a one-byte rep are priced.
        if (maxLength < std::uint32_t(kMinMatch)) {
            std::fill(std::begin(repLength_), std::end(repLength_), 0u);
            candidates_.clear();
        }
        RelaxAll(i, p, n.regs);
    }
    // The cheapest predecessors are followed back from the stop, then reversed into coding order.
    for (std::uint32_t j = stop; j > 0; j = nodes_[j].from) steps.push_back(nodes_[j].step);
    std::reverse(steps.begin(), steps.end());
}

}  // namespace patchenc
