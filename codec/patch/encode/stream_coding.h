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

// How the parse runs: in two halves side by side for a NEW of at least
// `from` bytes (never where it is 0), the second half's parse started
// `warmUp` bytes before it; else in one pass.
struct HalvesTuning {
    std::uint32_t from, warmUp;
};

// The steps of NEW (of text) over the finder's matches, coded after `out`,
// then the covers when given (a patch of the cover form), and the coder
// flushed. A match of `nice` bytes or more is taken whole. Tells `coding`
// now and then the share of NEW coded, rising to 1.
std::vector<std::uint8_t> CodeStream(const Text& text, MatchFinder& finder, std::uint32_t nice, HalvesTuning halves,
                                     std::vector<std::uint8_t> out, const std::function<void(double)>& coding,
                                     const std::vector<Cover>* covers);

// What coding text's NEW from `from` on costs, in bytes of the stream: NEW
// parsed and coded from its start (the model and registers learning it up
// to `from`), and the bytes the coder wrote after that counted. For
// weighing one coding of a stretch against another.
std::size_t CodedSizeFrom(const Text& text, MatchFinder& finder, std::uint32_t nice, std::uint32_t from);

}  // namespace patchenc
