// The container encoder's stages that keep its memory down: the suffix
// array turned into its inverse in place, and the match search and parse
// taken block by block from the end, which must give the container one
// search over the whole input gives, wherever the blocks' edges fall.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "invert_in_place.h"
#include "match_and_parse.h"
#include "step_reports.h"
#include "suffix_array.h"
#include "test_inputs.h"
#include "token_writer.h"

namespace {

using namespace test_inputs;

// The plain reference: inverse[a[i]] = i, so {1, 2, 0} gives {2, 0, 1}. It expects a to hold each
// of 0 to n-1 exactly once.
std::vector<std::int32_t> Inverse(const std::vector<std::int32_t>& a) {
    std::vector<std::int32_t> inverse(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) inverse[std::size_t(a[i])] = std::int32_t(i);
    return inverse;
}

TEST(InvertInPlace, GivesTheInverseOfEveryKindOfPermutation) {
    // A fixed seed, so the shuffles, and any failure, repeat from run to run.
    std::mt19937 rng(7);
    auto shuffled = [&rng](std::size_t n) {
        std::vector<std::int32_t> a(n);
        std::iota(a.begin(), a.end(), 0);
        std::shuffle(a.begin(), a.end(), rng);
        return a;
    };
    // oneCycle(5) is {1, 2, 3, 4, 0}: every element lies on a single cycle.
    auto oneCycle = [](std::size_t n) {  // i -> i + 1, the last back to 0
        std::vector<std::int32_t> a(n);
        for (std::size_t i = 0; i < n; ++i) a[i] = std::int32_t((i + 1) % n);
        return a;
    };
    // Identity, reversal and i ^ 1 (0 swapped with 1, 2 with 3, and so on) are each their own
    // inverse.
    std::vector<std::int32_t> reversed(1000), identity(1000), swaps(1000);
    for (std::int32_t i = 0; i < 1000; ++i) {
        reversed[std::size_t(i)] = 999 - i;
        identity[std::size_t(i)] = i;
        swaps[std::size_t(i)] = i ^ 1;
    }
    const Bytes text = Concat({Text(30000, 1), RandomBytes(5000, 2), RunOf(3000, 0)});
    const std::vector<std::pair<std::string, std::vector<std::int32_t>>> cases = {
        {"empty", {}},
        {"one", {0}},
        {"two swapped", {1, 0}},
        {"identity", identity},
        {"reversed", reversed},
        {"pairs swapped", swaps},
        {"one cycle, fewer elements than walks", oneCycle(5)},
        {"one cycle", oneCycle(100000)},
        {"random, 17", shuffled(17)},
        {"random, 300000", shuffled(300000)},
        {"a suffix array", BuildSuffixArray(text.data(), text.size())},
    };
    for (const auto& [name, permutation] : cases) {
        SCOPED_TRACE(name);
        // A copy is needed because InvertInPlace overwrites the array it is given.
        std::vector<std::int32_t> a = permutation;
        InvertInPlace(a.data(), std::int32_t(a.size()));
        EXPECT_EQ(a, Inverse(permutation));
    }
}

TEST(InvertInPlace, ReportsItsProgressRisingToOne) {
    // 3 << 20 is 3,145,728 elements; the test requires at least three progress reports for an
    // array this size.
    std::vector<std::int32_t> a(3 << 20);
    std::iota(a.begin(), a.end(), 0);
    std::shuffle(a.begin(), a.end(), std::mt19937(3));
    const std::vector<std::int32_t> expected = Inverse(a);
    std::vector<double> reports;
    InvertInPlace(a.data(), std::int32_t(a.size()), [&reports](double done) { reports.push_back(done); });
    EXPECT_EQ(a, expected);
    ASSERT_GE(reports.size(), 3u);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_GE(reports.front(), 0.0);
    EXPECT_EQ(reports.back(), 1.0);
    // 1.0 may be reported only once, so the finish is never announced twice.
    EXPECT_EQ(std::count(reports.begin(), reports.end(), 1.0), 1);
}

// The container from the given rounds' blocks.
Bytes PackInBlocks(const Bytes& input, RoundBlocks blocks) {
    // The same steps that PackContainer is compared against, but with the caller's block sizes:
    // build the suffix array, invert it into ranks, run MatchAndParse without a progress callback,
    // then call WriteContainer. WriteContainer receives that same array, viewed as unsigned 32-bit
    // words.
    const auto n = std::int32_t(input.size());
    std::vector<std::int32_t> ranks = BuildSuffixArray(input.data(), input.size());
    InvertInPlace(ranks.data(), n);
    MatchAndParse(input.data(), n, ranks.data(), {}, blocks);
    return WriteContainer(input.data(), input.size(), reinterpret_cast<const std::uint32_t*>(ranks.data()));
}

TEST(MatchAndParse, BlocksOfAnySizeGiveTheContainerOfOneSearch) {
    // Matches reaching across the blocks' edges from every distance class,
    // and runs and repeats longer than a block, so the search carries what
    // it knows over many edges.
    const std::vector<std::pair<std::string, Bytes>> inputs = {
        {"mixed", Concat({Text(9000, 4), RandomBytes(3000, 5), RunOf(7000, 0), Periodic(9000, 700, 6),
                          RepeatsAt(20000, {3, 31, 33, 1000, 1030, 16000, 16384}, {2, 4, 17, 300, 5000}, 7)})},
        {"run", RunOf(40000, 9)},
        {"period 3", Periodic(30000, 3, 8)},
    };
    // Each pair is RoundBlocks{helper, main}: one byte for either part, equal sizes, and sizes
    // whose edges fall at different places.
    const RoundBlocks blockSizes[] = {{1, 9000}, {9000, 1}, {4096, 4096}, {5000, 3001}, {16384, 10000}};
    for (const auto& [name, input] : inputs) {
        SCOPED_TRACE(name);
        // The one-search container is first shown to decode back to the input; every block split
        // must then reproduce it byte for byte.
        const Bytes whole = PackContainer(input.data(), input.size());
        EXPECT_EQ(Decode(whole), input);
        for (const RoundBlocks& blocks : blockSizes) {
            SCOPED_TRACE(std::to_string(blocks.helper) + " + " + std::to_string(blocks.main));
            EXPECT_EQ(PackInBlocks(input, blocks), whole);
        }
    }
}

TEST(MatchAndParse, ReportsMatchingThenParsing) {
    // 500,000 bytes of input against blocks of 65,536 and 32,768 bytes, so each step runs over
    // several blocks.
    const Bytes input = Concat({Text(400000, 9), RandomBytes(100000, 10)});
    std::vector<std::int32_t> ranks = BuildSuffixArray(input.data(), input.size());
    InvertInPlace(ranks.data(), std::int32_t(ranks.size()));
    StepReports<PackStep> steps;
    MatchAndParse(input.data(), std::int32_t(input.size()), ranks.data(),
                  [&steps](PackStep step, double done) { steps.Add(step, done); }, {1 << 16, 1 << 15});
    // Check requires the matching reports to come before the parsing ones and returns a count per
    // step; each step must report at least twice.
    for (std::size_t count : steps.Check({PackStep::kMatching, PackStep::kParsing})) EXPECT_GE(count, 2u);
}

}  // namespace
