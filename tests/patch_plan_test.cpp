// The encoder's plan of a pair from what was measured of it: a table of
// pairs of each kind, each row with its reason.
#include <gtest/gtest.h>

#include "patch_plan.h"

namespace {

using namespace patchenc;

// Each row fills a PairFacts, plans it and checks the choice of OLD and forms. The tight cases
// come in pairs: with a 400 MiB OLD, a stage that rewrites exactly 1 MiB (one byte in 400) picks
// the relocated OLD, while 1 MiB minus one byte keeps OLD as is.
TEST(PatchPlan, EachKindOfPairIsPlannedFromItsFacts) {
    const PlanRow& small = RowOf(PairKind::kSmall);
    const PlanRow& large = RowOf(PairKind::kLarge);
    // Sizes below are in MiB: 1 << 20 is 1,048,576 bytes.
    const std::uint64_t mb = 1u << 20;
    const struct {
        const char* why;
        const PlanRow& row;
        bool staged;
        std::uint64_t oldSize, rewritten;
        std::size_t covers;
        // Against a plain cost of 1000, covered costs of 970, 980 and 996 save 3 %, 2 % and 0.4 %.
        // These give covered-only, both forms, and plain-only.
        std::uint64_t plain, covered;  // what the samples cost
        OldChoice old;
        FormChoice forms;
        bool sideBySide;
    } cases[] = {
        {"a small pair is made every way, side by side", small, true, mb, 1, 10, 0, 0, OldChoice::kBoth,
         FormChoice::kBoth, true},
        {"a small pair without covers has one form", small, true, mb, 1, 0, 0, 0, OldChoice::kBoth, FormChoice::kPlain,
         false},
        {"a small pair of no PE images has one OLD", small, false, mb, 0, 10, 0, 0, OldChoice::kAsIs, FormChoice::kBoth,
         true},
        {"a large pair over OLD' where the stage rewrites one byte in 400", large, true, 400 * mb, mb, 0, 0, 0,
         OldChoice::kRelocated, FormChoice::kPlain, false},
        {"a large pair over OLD where it rewrites fewer", large, true, 400 * mb, mb - 1, 0, 0, 0, OldChoice::kAsIs,
         FormChoice::kPlain, false},
        {"covers whose samples save 3 % are coded alone (a library built twice)", large, false, mb, 0, 5, 1000, 970,
         OldChoice::kAsIs, FormChoice::kCovered, false},
        {"covers whose samples save under 0.5 % are not coded (a program rebuilt before its assets)", large, false, mb,
         0, 5, 1000, 996, OldChoice::kAsIs, FormChoice::kPlain, false},
        {"between, both forms are made in turn", large, false, mb, 0, 5, 1000, 980, OldChoice::kAsIs, FormChoice::kBoth,
         false},
        {"no cover paid: the plain form", large, false, mb, 0, 0, 1000, 1000, OldChoice::kAsIs, FormChoice::kPlain,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        PairFacts facts;
        facts.row = &c.row;
        facts.staged = c.staged;
        facts.oldSize = c.oldSize;
        facts.rewritten = c.rewritten;
        facts.covers = c.covers;
        facts.samplesPlain = c.plain;
        facts.samplesCovered = c.covered;
        const PatchPlan plan = PlanPatch(facts);
        EXPECT_EQ(plan.old, c.old);
        EXPECT_EQ(plan.forms, c.forms);
        // The expected sideBySide is compared only when the plan makes both forms; in the other
        // rows that column goes unchecked.
        if (plan.forms == FormChoice::kBoth) {
            EXPECT_EQ(plan.sideBySide, c.sideBySide);
        }
    }
}

// Each pair falls in one row, by the size of OLD and NEW together, the rows
// rising; every size has a row.
TEST(PatchPlan, RowsFollowTheSizesOfThePair) {
    const PlanRow* last = nullptr;
    for (const PlanRow& row : kPlanRows) {
        if (last) {
            // Bounds must rise strictly, so no two rows share a bound.
            EXPECT_GT(row.upTo, last->upTo);
        }
        // Splitting upTo into two halves (upTo 100 gives 50 and 50) keeps the sum at upTo. A pair
        // whose total equals a row's bound must land in that row, so each bound is inclusive.
        EXPECT_EQ(&RowFor(row.upTo / 2, row.upTo - row.upTo / 2), &row) << row.name;
        EXPECT_EQ(&RowOf(row.kind), &row) << row.name;
        last = &row;
    }
    // A pair of 1 GiB and 1 GiB must fall in the last row.
    EXPECT_EQ(&RowFor(std::uint64_t(1) << 30, std::uint64_t(1) << 30), last);
}

}  // namespace
