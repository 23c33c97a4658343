// The encoder's side of the reference stage (patch_format.h, version 2):
// the map of OLD's RVAs to NEW's that the patch carries, found from the
// references of both images, and the stage block that states it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "exe_stage.h"

namespace patchenc {

// The stage for a pair: false when OLD and NEW are not both PE images of
// one kind, their image bases are further apart than a 32-bit signed number
// (unless wideBase: the blocks of versions 5 and 6 state the rest), or
// memory ran out; then stage is unchanged. Tells `progress`
// now and then the share of the planning done, 0 to 1, rising (most of it
// matching the two masked images, a share for each of their positions).
bool PlanStage(const std::uint8_t* old, std::uint32_t oldSize, const std::uint8_t* now, std::uint32_t newSize,
               exe::Stage& stage, const std::function<void(double)>& progress = {}, bool wideBase = false);

// Appends the stage's block as the applier reads it (exe::Stage::Read): the
// bases' difference as its lower 32 bits.
void WriteStage(const exe::Stage& stage, std::vector<std::uint8_t>& out);

}  // namespace patchenc
