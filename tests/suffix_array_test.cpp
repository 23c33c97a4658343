// The encoder's index stages: the suffix array against sorting every
// suffix, and the rank set against an ordered set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "exceptions.h"
#include "rank_set.h"
#include "suffix_array.h"
#include "test_inputs.h"

namespace {

using namespace test_inputs;

TEST(SuffixArray, AgreesWithSortingEverySuffix) {
    auto fibonacci = [] {
        std::string a = "a", b = "ab";
        while (b.size() < 3000) a = std::exchange(b, b + a);
        return Bytes(b.begin(), b.end());
    };
    const std::vector<std::pair<std::string, Bytes>> cases = {
        {"empty", {}},
        {"one byte", {7}},
        {"mississippi", Bytes{'m', 'i', 's', 's', 'i', 's', 's', 'i', 'p', 'p', 'i'}},
        {"run", RunOf(1500, 0)},
        {"two-letter period", Periodic(1500, 2, 1)},
        {"fibonacci word", fibonacci()},
        {"random, 2 letters", RandomBytes(2000, 2, 2)},
        {"random, 4 letters", RandomBytes(2000, 3, 4)},
        {"random bytes", RandomBytes(2000, 4)},
        {"bytes 255 and 0", Concat({RunOf(300, 255), RunOf(5, 0), RunOf(300, 255), RandomBytes(50, 5)})},
        {"text", Text(2000, 6)},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        const Bytes& s = text;
        std::vector<std::int32_t> expected(s.size());
        for (std::size_t i = 0; i < s.size(); ++i) expected[i] = std::int32_t(i);
        std::sort(expected.begin(), expected.end(), [&s](std::int32_t a, std::int32_t b) {
            return std::lexicographical_compare(s.begin() + a, s.end(), s.begin() + b, s.end());
        });
        EXPECT_EQ(BuildSuffixArray(s.data(), s.size()), expected);
    }
}

// The sort tells its share done as it goes: rising, below 1 until it ends
// with 1, once; within passes over large texts too (a pass over 2^20
// positions or more reports inside it).
TEST(SuffixArray, ReportsItsProgressAndSortsTheSame) {
    const struct {
        std::string name;
        Bytes text;
        std::size_t least;  // reports at the least
    } cases[] = {
        {"empty", {}, 1},
        {"one byte", {9}, 1},
        {"text", Text(5000, 1), 8},  // the passes of the first level
        {"mixed 3 MB", Concat({Text(1500000, 2), RandomBytes(700000, 3), Periodic(800000, 3000, 4)}), 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> reports;
        std::vector<std::int32_t> sa(c.text.size());
        BuildSuffixArray(c.text.data(), c.text.size(), sa.data(), [&reports](double done) { reports.push_back(done); });
        EXPECT_EQ(sa, BuildSuffixArray(c.text.data(), c.text.size()));

        ASSERT_GE(reports.size(), c.least);
        EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
        EXPECT_GE(reports.front(), 0.0);
        EXPECT_EQ(reports.back(), 1.0);
        EXPECT_EQ(std::count(reports.begin(), reports.end(), 1.0), 1);
    }
}

// An input the array's 32-bit positions cannot hold is refused before any of
// its bytes are read (none are given here beyond the first).
TEST(SuffixArray, RefusesAnInputOverItsPositionsLimit) {
    const std::uint8_t one = 0;
    std::int32_t sa = 0;
    try {
        BuildSuffixArray(&one, std::size_t(1) << 31, &sa);
        ADD_FAILURE() << "no exception for 2^31 bytes";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "the input has 2147483648 bytes, more than a suffix array holds (2147483647)");
    }
}

TEST(RankSet, NeighboursAgreeWithAnOrderedSet) {
    for (std::size_t bound : {1u, 64u, 65u, 4096u, 4097u, 262145u, 300000u}) {
        SCOPED_TRACE(bound);
        RankSet set(bound);
        std::set<std::uint32_t> reference;
        std::mt19937 rng{std::uint32_t(bound)};
        for (int i = 0; i < 20000; ++i) {
            // Values cluster in a few places so words and levels both empty out.
            const std::uint32_t x = std::uint32_t((rng() % 4 * bound / 4 + rng() % 200) % bound);
            if (rng() % 3 == 0) {
                set.Erase(x);
                reference.erase(x);
            } else if (rng() % 2 == 0) {
                set.Insert(x);
                reference.insert(x);
            }
            auto above = reference.upper_bound(x);
            auto below = reference.lower_bound(x);
            ASSERT_EQ(set.Above(x), above == reference.end() ? -1 : std::int64_t(*above));
            ASSERT_EQ(set.Below(x), below == reference.begin() ? -1 : std::int64_t(*std::prev(below)));
        }
    }
}

}  // namespace
