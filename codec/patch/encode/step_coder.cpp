// Step coding and pricing, bit for bit the applier's decoding in reverse:
// each step's flags in the order the applier reads them, then its length and
// distance, and the registers moved by the rules of patch_format.h. The
// parse asks for many prices at every position, so the length and distance
// prices are tables, filled from the model at each refresh and a little
// stale in between; the coding itself always uses the model as it is.
#include "step_coder.h"

#include <algorithm>

namespace patchenc {

using namespace patchfmt;

std::uint32_t DistanceOf(const Registers& regs, const Step& step) {
    switch (step.kind) {
    case StepKind::kLiteral:
        return 0;
    case StepKind::kMatch:
        return step.distance;
    case StepKind::kShortRep:
        return regs.reps[0];
    default:
        return regs.reps[RepIndex(step.kind)];
    }
}

void Advance(Registers& regs, const Step& step, std::uint32_t distance, std::uint32_t p) {
    switch (step.kind) {
    case StepKind::kLiteral:
        regs.AfterLiteral();
        return;
    case StepKind::kShortRep:
        regs.AfterShortRep();
        return;
    case StepKind::kMatch:
        regs.AfterMatch(distance);
        break;
    default:
        regs.AfterRep(RepIndex(step.kind));
    }
    regs.AfterCopy(distance, p);
}

StepCoder::StepCoder(const Text& text, std::vector<std::uint8_t>& out)
    : text_(text),
      pbMask_((1u << text.pb) - 1),
      rc_(out),
      matchLenPrices_(kCachedLengths << kMaxPb),
      repLenPrices_(kCachedLengths << kMaxPb) {
    model_.Init();
    RefreshPrices();
}

unsigned StepCoder::LiteralSymbol(std::uint32_t p, const Registers& regs) const {
    const std::uint32_t g = text_.Limit(p);
    const unsigned base = regs.reps[0] <= g ? text_.data[g - regs.reps[0]] : 0;
    return (text_.data[g] - base) & 0xFF;
}

void StepCoder::Encode(const Step& step, std::uint32_t p, Registers& regs) {
    const unsigned posState = p & pbMask_;
    const int s = regs.state;
    const std::uint32_t distance = DistanceOf(regs, step);
    if (step.kind == StepKind::kLiteral) {
        rc_.Bit(model_.isMatch[s][posState], 0);
        rc_.Tree(model_.literal[kStateTable[s].literalContext], kLiteralBits, LiteralSymbol(p, regs));
    } else {
        rc_.Bit(model_.isMatch[s][posState], 1);
        if (step.kind == StepKind::kMatch) {
            // A new match: its length, then its distance in the cheaper code.
            rc_.Bit(model_.isRep[s], 0);
            EncodeLength(model_.matchLen, step.length, posState);
            const DistanceCode code = CheaperDistanceCode(distance, step.length, regs);
            rc_.Bit(model_.isNear[s], code.isNear);
            if (code.isNear) {
                rc_.Bit(model_.isMinus, code.minus);
                EncodeDistance(model_.near, code.value, step.length);
            } else {
                EncodeDistance(model_.far, code.value, step.length);
            }
        } else {
            // A rep: which one, by the tree of isRepG0..2; a short rep is
            // rep0 without a length.
            rc_.Bit(model_.isRep[s], 1);
            const int index = step.kind == StepKind::kShortRep ? 0 : RepIndex(step.kind);
            rc_.Bit(model_.isRepG0[s], index != 0);
            if (index == 0) {
                rc_.Bit(model_.isRep0Long[s][posState], step.kind != StepKind::kShortRep);
            } else {
                rc_.Bit(model_.isRepG1[s], index != 1);
                if (index != 1) rc_.Bit(model_.isRepG2[s], index != 2);
            }
            if (step.kind != StepKind::kShortRep) EncodeLength(model_.repLen, step.length, posState);
        }
    }
    Advance(regs, step, distance, p);
}

void StepCoder::EncodeCovers(const std::vector<Cover>& covers) {
    const auto number = [&](int field, std::uint32_t v) {
        const int bits = v == 0 ? 0 : 32 - __builtin_clz(v);
        rc_.Tree(model_.coverBits[field], kCoverCountBits, std::uint32_t(bits));
        if (bits > 1) rc_.Direct(v & ((1u << (bits - 1)) - 1), bits - 1);
    };
    number(kCoverCount, std::uint32_t(covers.size()));
    std::uint32_t newEnd = 0, oldEnd = 0;
    for (const Cover& c : covers) {
        const std::int32_t shift = std::int32_t(c.oldAt - oldEnd);
        number(kCoverGap, c.newAt - newEnd);
        number(kCoverShift, std::uint32_t(shift) << 1 ^ std::uint32_t(shift >> 31));
        number(kCoverLength, c.length - 1);
        newEnd = c.newAt + c.length;
        oldEnd = c.oldAt + c.length;
    }
}

// The low, mid or high tree by the length's range; past the high tree's
// last symbol, the extended form: the extra value's bit count in unary over
// extra, then its bits below the top one as direct bits.
void StepCoder::EncodeLength(LengthModel& m, std::uint32_t length, unsigned posState) {
    std::uint32_t v = length - kMinMatch;
    if (v < kLowSymbols) {
        rc_.Bit(m.choice, 0);
        rc_.Tree(m.low[posState], kLowBits, v);
        return;
    }
    rc_.Bit(m.choice, 1);
    v -= kLowSymbols;
    if (v < kMidSymbols) {
        rc_.Bit(m.choice2, 0);
        rc_.Tree(m.mid[posState], kMidBits, v);
        return;
    }
    rc_.Bit(m.choice2, 1);
    v -= kMidSymbols;
    if (v < kHighSymbols - 1) {
        rc_.Tree(m.high, kHighBits, v);
        return;
    }
    rc_.Tree(m.high, kHighBits, kHighSymbols - 1);
    const std::uint32_t extra = length - kMaxPlainLength;  // >= 1
    const int bits = 31 - __builtin_clz(extra);
    for (int i = 0; i < bits; ++i) rc_.Bit(m.extra[i], 1);
    rc_.Bit(m.extra[bits], 0);
    rc_.Direct(extra & ((1u << bits) - 1), bits);
}

// The slot, then the bits below the slot's base: a reverse tree in special
// below kEndSpecialSlot, else direct bits and the align tree's four.
void StepCoder::EncodeDistance(DistanceModel& m, std::uint32_t value, std::uint32_t length) {
    const std::uint32_t slot = SlotOf(value);
    rc_.Tree(m.slot[LenState(length)], kSlotBits, slot);
    if (slot < kDirectSlots) return;
    const int bits = SlotExtraBits(slot);
    const std::uint32_t rest = value - SlotBase(slot);
    if (slot < kEndSpecialSlot) {
        rc_.ReverseTree(m.special + SpecialTreeAt(slot), bits, rest);
        return;
    }
    rc_.Direct(rest >> kAlignBits, bits - kAlignBits);
    rc_.ReverseTree(m.align, kAlignBits, rest & ((1u << kAlignBits) - 1));
}

StepCoder::DistanceCodes StepCoder::FlaggedCodes(std::uint32_t distance, const Registers& regs) const {
    const int s = regs.state;
    DistanceCodes codes;
    codes.farCode = {false, false, distance - 1, BitPrice(model_.isNear[s], 0)};
    // Any distance below the limit has a near code, as the anchor is below
    // the limit too.
    const bool minus = distance < regs.anchor;
    codes.nearCode = {true, minus, minus ? regs.anchor - 1 - distance : distance - regs.anchor,
                      BitPrice(model_.isNear[s], 1) + BitPrice(model_.isMinus, minus)};
    return codes;
}

StepCoder::DistanceCode StepCoder::CheaperDistanceCode(std::uint32_t distance, std::uint32_t length,
                                                       const Registers& regs) const {
    DistanceCodes codes = FlaggedCodes(distance, regs);
    codes.farCode.price += ValuePrice(far_, codes.farCode.value, length);
    codes.nearCode.price += ValuePrice(near_, codes.nearCode.value, length);
    return codes.nearCode.price < codes.farCode.price ? codes.nearCode : codes.farCode;
}

std::uint32_t StepCoder::LengthPrice(const LengthModel& m, std::uint32_t length, unsigned posState) const {
    std::uint32_t v = length - kMinMatch;
    if (v < kLowSymbols) return BitPrice(m.choice, 0) + TreePrice(m.low[posState], kLowBits, v);
    std::uint32_t price = BitPrice(m.choice, 1);
    v -= kLowSymbols;
    if (v < kMidSymbols) return price + BitPrice(m.choice2, 0) + TreePrice(m.mid[posState], kMidBits, v);
    price += BitPrice(m.choice2, 1);
    v -= kMidSymbols;
    if (v < kHighSymbols - 1) return price + TreePrice(m.high, kHighBits, v);
    price += TreePrice(m.high, kHighBits, kHighSymbols - 1);
    const std::uint32_t extra = length - kMaxPlainLength;
    const int bits = 31 - __builtin_clz(extra);
    for (int i = 0; i < bits; ++i) price += BitPrice(m.extra[i], 1);
    return price + BitPrice(m.extra[bits], 0) + DirectPrice(bits);
}

// Whole prices of the values below kSpecialValues; for larger ones the
// slot's price with its direct bits (one bit each, whatever they are) and
// the align tree's prices, added up in ValuePrice.
void StepCoder::FillDistancePrices(const DistanceModel& m, DistancePrices& prices) {
    for (int ls = 0; ls < kLenStates; ++ls) {
        for (std::uint32_t slot = 0; slot < (1u << kSlotBits); ++slot) {
            std::uint32_t price = TreePrice(m.slot[ls], kSlotBits, slot);
            if (slot >= kEndSpecialSlot) price += DirectPrice(SlotExtraBits(slot) - kAlignBits);
            prices.slot[ls][slot] = price;
        }
        for (std::uint32_t v = 0; v < kSpecialValues; ++v) {
            const std::uint32_t slot = SlotOf(v);
            std::uint32_t price = prices.slot[ls][slot];
            if (slot >= kDirectSlots)
                price += ReverseTreePrice(m.special + SpecialTreeAt(slot), SlotExtraBits(slot), v - SlotBase(slot));
            prices.special[ls][v] = price;
        }
    }
    for (std::uint32_t a = 0; a < (1u << kAlignBits); ++a) prices.align[a] = ReverseTreePrice(m.align, kAlignBits, a);
}

std::uint32_t StepCoder::ValuePrice(const DistancePrices& prices, std::uint32_t value, std::uint32_t length) {
    const int ls = LenState(length);
    if (value < kSpecialValues) return prices.special[ls][value];
    return prices.slot[ls][SlotOf(value)] + prices.align[value & ((1u << kAlignBits) - 1)];
}

void StepCoder::RefreshPrices() {
    for (unsigned ps = 0; ps <= pbMask_; ++ps)
        for (std::uint32_t len = kMinMatch; len < kCachedLengths; ++len) {
            matchLenPrices_[ps * kCachedLengths + len] = LengthPrice(model_.matchLen, len, ps);
            repLenPrices_[ps * kCachedLengths + len] = LengthPrice(model_.repLen, len, ps);
        }
    FillDistancePrices(model_.far, far_);
    FillDistancePrices(model_.near, near_);
}

std::uint32_t StepCoder::LiteralPrice(std::uint32_t p, const Registers& regs) const {
    const unsigned posState = p & pbMask_;
    std::uint32_t price = BitPrice(model_.isMatch[regs.state][posState], 0);
    price += TreePrice(model_.literal[kStateTable[regs.state].literalContext], kLiteralBits, LiteralSymbol(p, regs));
    return price;
}

std::uint32_t StepCoder::ShortRepPrice(std::uint32_t p, const Registers& regs) const {
    const int s = regs.state;
    const unsigned posState = p & pbMask_;
    return BitPrice(model_.isMatch[s][posState], 1) + BitPrice(model_.isRep[s], 1) + BitPrice(model_.isRepG0[s], 0) +
           BitPrice(model_.isRep0Long[s][posState], 0);
}

std::uint32_t StepCoder::RepPrice(int index, std::uint32_t p, const Registers& regs) const {
    const int s = regs.state;
    const unsigned posState = p & pbMask_;
    std::uint32_t price = BitPrice(model_.isMatch[s][posState], 1) + BitPrice(model_.isRep[s], 1);
    if (index == 0) return price + BitPrice(model_.isRepG0[s], 0) + BitPrice(model_.isRep0Long[s][posState], 1);
    price += BitPrice(model_.isRepG0[s], 1);
    if (index == 1) return price + BitPrice(model_.isRepG1[s], 0);
    return price + BitPrice(model_.isRepG1[s], 1) + BitPrice(model_.isRepG2[s], index == 3);
}

std::uint32_t StepCoder::MatchFlagsPrice(std::uint32_t p, const Registers& regs) const {
    return BitPrice(model_.isMatch[regs.state][p & pbMask_], 1) + BitPrice(model_.isRep[regs.state], 0);
}

void StepCoder::DistancePricesByLenState(std::uint32_t distance, const Registers& regs,
                                         std::array<std::uint32_t, kLenStates>& prices) const {
    const DistanceCodes codes = FlaggedCodes(distance, regs);
    for (int ls = 0; ls < kLenStates; ++ls) {
        const std::uint32_t length = kMinMatch + std::uint32_t(ls);
        prices[ls] = std::min(codes.farCode.price + ValuePrice(far_, codes.farCode.value, length),
                              codes.nearCode.price + ValuePrice(near_, codes.nearCode.value, length));
    }
}

}  // namespace patchenc
