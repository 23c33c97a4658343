// The patch encoder's parse: a least-price parse over windows of NEW, each
// settled and coded before the next, so its prices follow the adaptive model.
// In a window every position keeps its cheapest way in, with the registers
// that way leaves; from there a literal, a one-byte rep, the four rep
// distances, the anchor and the suffix-array matches are priced at every
// length. A match of the nice length or more ends the window and is taken
// whole.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "patch_match_finder.h"
#include "step_coder.h"

namespace patchenc {

class Parser {
public:
    // Takes a match of `nice` bytes or more whole.
    Parser(const Text& text, StepCoder& coder, MatchFinder& finder, std::uint32_t nice);

    // The steps from p0, with the registers regs0, to the place the parse
    // settles on.
    void Window(std::uint32_t p0, const Registers& regs0, std::vector<Step>& steps);

private:
    struct Node {
        std::uint32_t price;
        std::uint32_t from;  // the node the step into this one starts at
        Step step;
        Registers regs;  // once the node is reached in order
    };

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
    std::vector<std::array<std::uint32_t, patchfmt::kLenStates>> distancePrices_;  // of each candidate, by length state
    std::uint32_t repLength_[patchfmt::kReps] = {};
};

}  // namespace patchenc
