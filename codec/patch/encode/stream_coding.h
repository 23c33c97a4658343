// NEW parsed and coded into the patch's one stream (patch_format.h): the
// parse (patch_parser.h) settles a window at a time and the step coder codes
// its steps, so that the prices follow the adaptive model.
//
// A large NEW may be parsed in two halves side by side on two cores. The
// second half is parsed on a helper thread with a coder of its own, whose
// output is dropped; its steps are kept by the distances they copy from.
// The first half's coder then codes them after its own steps, each one put
// in terms of its own registers: a distance that is one of its reps becomes
// that rep. The second half starts with a fresh model and fresh registers,
// which costs a few hundred bytes on a patch of megabytes. The patch does
// not depend on how many cores run it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "cover_finder.h"
#include "patch_match_finder.h"
#include "step_coder.h"

namespace patchenc {

// How the parse runs: in one pass, or in two halves side by side (for a
// NEW of at least kHalvesFrom bytes; a smaller one is parsed in one pass).
enum class ParseRun { kOnePass, kHalves };
inline constexpr std::uint32_t kHalvesFrom = 1u << 20;

// The steps of NEW (of text) over the finder's matches, coded after `out`,
// then the covers when given (a patch of the cover form), and the coder
// flushed. A match of `nice` bytes or more is taken whole. Tells `coding`
// now and then the share of NEW coded, rising to 1.
std::vector<std::uint8_t> CodeStream(const Text& text, MatchFinder& finder, std::uint32_t nice, ParseRun run,
                                     std::vector<std::uint8_t> out, const std::function<void(double)>& coding,
                                     const std::vector<Cover>* covers);

}  // namespace patchenc
