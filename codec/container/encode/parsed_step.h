// The token the parse chose to start at one position, with its distance, in
// the 32 bits one position's suffix rank took before: the parse writes each
// position's step over its rank once the match search is past it, and the
// token writer follows the steps from the first position.
#pragma once

#include <cstdint>

namespace containerenc {

enum class StepKind : std::uint8_t { kLiteral, kShort, kNear, kFar };

// A literal (length 1), a literal run (9..40), or a match of the given class
// and count at a distance of 1..16384.
struct Step {
    std::uint32_t length = 1;
    StepKind kind = StepKind::kLiteral;
    std::uint32_t distance = 0;  // matches only
};

// Length in the low 13 bits, the kind in the next three, the distance above.
inline std::uint32_t PackStep(const Step& step) {
    return step.length | std::uint32_t(step.kind) << 13 | step.distance << 16;
}
inline Step UnpackStep(std::uint32_t bits) { return {bits & 0x1FFF, StepKind(bits >> 13 & 7), bits >> 16}; }

}  // namespace containerenc
