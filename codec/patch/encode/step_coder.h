// The patch encoder's steps: coding one literal or match with the adaptive
// model of patch_format.h, the decoder's registers it moves, and what each
// step would cost now, for the parse.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "cover_finder.h"
#include "patch_format.h"
#include "range_encoder.h"

namespace patchenc {

enum class StepKind : std::uint8_t { kLiteral, kShortRep, kRep0, kRep1, kRep2, kRep3, kMatch };

struct Step {
    StepKind kind = StepKind::kLiteral;
    std::uint32_t length = 1;
    std::uint32_t distance = 0;  // kMatch only
};

// Which of the reps a step of kind kRep0..kRep3 copies from, and back.
inline int RepIndex(StepKind kind) { return int(kind) - int(StepKind::kRep0); }
inline StepKind RepStep(int index) { return StepKind(int(StepKind::kRep0) + index); }

// The registers both sides keep between steps (patch_format.h).
using patchfmt::Registers;

// The distance a step copies from, 0 for a literal.
std::uint32_t DistanceOf(const Registers& regs, const Step& step);
// The registers after `step` at output position p; distance is the step's
// resolved distance (a rep's too).
void Advance(Registers& regs, const Step& step, std::uint32_t distance, std::uint32_t p);

// The bytes of OLD||NEW and the position bits of the contexts.
struct Text {
    const std::uint8_t* data;  // OLD then NEW, one buffer
    std::uint32_t oldSize, newSize;
    int pb;

    std::uint32_t Limit(std::uint32_t p) const { return oldSize + p; }
};

class StepCoder {
public:
    StepCoder(const Text& text, std::vector<std::uint8_t>& out);

    // Codes the step at p and advances regs.
    void Encode(const Step& step, std::uint32_t p, Registers& regs);
    // The covers, after the last step (patch_format.h, versions 3 and 4).
    void EncodeCovers(const std::vector<Cover>& covers);
    void Flush() { rc_.Flush(); }

    // Recomputes the cached length and distance prices from the model.
    void RefreshPrices();

    // Prices of a step at p from the given registers, from the model as it
    // stood at the last refresh (length and distance parts) or as it is now.
    std::uint32_t LiteralPrice(std::uint32_t p, const Registers& regs) const;
    std::uint32_t ShortRepPrice(std::uint32_t p, const Registers& regs) const;
    // The flags of a rep match of index 0..3, without its length.
    std::uint32_t RepPrice(int index, std::uint32_t p, const Registers& regs) const;
    std::uint32_t RepLengthPrice(std::uint32_t length, std::uint32_t p) const {
        if (length < kCachedLengths) return repLenPrices_[(p & pbMask_) * kCachedLengths + length];
        return LengthPrice(model_.repLen, length, p & pbMask_);
    }
    // isMatch and isRep of a new match.
    std::uint32_t MatchFlagsPrice(std::uint32_t p, const Registers& regs) const;
    std::uint32_t MatchLengthPrice(std::uint32_t length, std::uint32_t p) const {
        if (length < kCachedLengths) return matchLenPrices_[(p & pbMask_) * kCachedLengths + length];
        return LengthPrice(model_.matchLen, length, p & pbMask_);
    }
    // The cheaper of the two codings of a new match's distance, for every
    // length state at once (prices[LenState(length)]).
    void DistancePricesByLenState(std::uint32_t distance, const Registers& regs,
                                  std::array<std::uint32_t, patchfmt::kLenStates>& prices) const;

private:
    struct DistancePrices {
        std::uint32_t slot[patchfmt::kLenStates][1 << patchfmt::kSlotBits];
        std::uint32_t special[patchfmt::kLenStates][patchfmt::kSpecialValues];  // whole values, slot included
        std::uint32_t align[1 << patchfmt::kAlignBits];
    };
    // A new match's distance as one of its two codes: far (value d - 1) or
    // near (a sign and value from the anchor), with its price.
    struct DistanceCode {
        bool isNear, minus;
        std::uint32_t value;
        std::uint32_t price;
    };
    static constexpr std::uint32_t kCachedLengths = 512;

    void EncodeLength(patchfmt::LengthModel& m, std::uint32_t length, unsigned posState);
    void EncodeDistance(patchfmt::DistanceModel& m, std::uint32_t value, std::uint32_t length);
    std::uint32_t LengthPrice(const patchfmt::LengthModel& m, std::uint32_t length, unsigned posState) const;
    static void FillDistancePrices(const patchfmt::DistanceModel& m, DistancePrices& prices);
    static std::uint32_t ValuePrice(const DistancePrices& prices, std::uint32_t value, std::uint32_t length);
    // A distance's far and near codes, each priced by its flags only.
    struct DistanceCodes {
        DistanceCode farCode, nearCode;
    };
    DistanceCodes FlaggedCodes(std::uint32_t distance, const Registers& regs) const;
    // The cheaper code of a distance, by the prices of the last refresh.
    DistanceCode CheaperDistanceCode(std::uint32_t distance, std::uint32_t length, const Registers& regs) const;
    // The literal's byte less the one at distance rep0.
    unsigned LiteralSymbol(std::uint32_t p, const Registers& regs) const;

    const Text& text_;
    unsigned pbMask_;
    patchfmt::Model model_;
    RangeEncoder rc_;
    std::vector<std::uint32_t> matchLenPrices_, repLenPrices_;  // [posState][length]
    DistancePrices far_, near_;
};

}  // namespace patchenc
