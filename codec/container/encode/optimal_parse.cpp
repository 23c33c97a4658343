// The backward shortest-path pass behind the smallest container. cost(p) is
// the fewest bits that code the input from p to its end; each token form
// gives edges from p, and every count up to a class's longest match is an
// edge too. Edges of one form cost the same, so for a range of counts only
// the least cost(p + count) matters; the far and near counts (from 3) and the
// literal runs (9..40, cost growing 8 bits a byte) use a sliding minimum.
// Only costs up to 4096 ahead are ever read, so they live in a small ring.
#include "optimal_parse.h"

#include "payload_format.h"

namespace {

using namespace payload;
using containerenc::Step;
using containerenc::StepKind;

// Token bits: the token's bytes plus its flag bit.
constexpr std::int64_t kLiteralBits = 9, kRunBaseBits = 9, kRunByteBits = 8;
constexpr std::int64_t kShortBits = 9, kNearBits = 17, kFarBits = 25;

}  // namespace

static_assert(kFarMaxPlainCount - kFarMinCount < 256 && kLiteralRunMax - kLiteralRunMin < 64);

StepParser::StepParser(std::int64_t n) : n_(n), ring_(kRing) {
    static_assert(kRing > kMaxTokenOutput);
    Cost(n) = 0;
}

Step StepParser::Next(std::int64_t p, const MatchSet& m) {
    std::int64_t best = kLiteralBits + Cost(p + 1);
    Step step;
    auto consider = [&](std::int64_t bits, std::int64_t length, StepKind kind, unsigned distance) {
        if (bits < best) {
            best = bits;
            step = Step{std::uint32_t(length), kind, distance};
        }
    };

    if (p + kLiteralRunMin <= n_) {
        runs_.Push(p + kLiteralRunMin, Cost(p + kLiteralRunMin) + kRunByteBits * (p + kLiteralRunMin));
        runs_.DropAbove(p + kLiteralRunMax);
        const auto e = runs_.Front();
        consider(kRunBaseBits + e.value - kRunByteBits * p, e.position - p, StepKind::kLiteral, 0);
    }

    for (std::int64_t c = kShortMinCount; c <= m.ShortLength(); ++c)
        consider(kShortBits + Cost(p + c), c, StepKind::kShort, m.ShortDistance());

    if (p + kFarMinCount <= n_) {
        fromThree_.Push(p + kFarMinCount, Cost(p + kFarMinCount));
        fromThree_.DropAbove(p + kFarMaxPlainCount);
    }
    if (m.NearLength() >= kNearMinCount) {
        const auto e = fromThree_.MinUpTo(p + m.NearLength());
        consider(kNearBits + e.value, e.position - p, StepKind::kNear, m.NearDistance());
    }
    if (m.FarPlainLength() > 0) {
        const auto e = fromThree_.MinUpTo(p + m.FarPlainLength());
        consider(kFarBits + e.value, e.position - p, StepKind::kFar, m.FarDistance());
        if (m.FarReaches254())
            consider(kFarBits + Cost(p + kFarCount254), kFarCount254, StepKind::kFar, m.FarDistance());
        if (m.FarReaches255())
            consider(kFarBits + Cost(p + kFarCount255), kFarCount255, StepKind::kFar, m.FarDistance());
    }

    Cost(p) = best;
    return step;
}
