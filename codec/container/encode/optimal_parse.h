// The fewest-bits parse. A container's size is the header plus one byte per
// eight token bits, each token costing its bytes plus one flag bit, so the
// parse with the fewest bits gives the smallest container the format allows.
#pragma once

#include <vector>

#include "encoder.h"
#include "match_finder.h"

// For each position, the first token of a cheapest way to code the input
// from there to the end, written over that position's match lengths
// (MatchSet::SetStep); the distances stay for the writer. Reports the step
// kParsing.
void ParseSteps(std::vector<MatchSet>& matches, const ProgressFn& progress = {});
