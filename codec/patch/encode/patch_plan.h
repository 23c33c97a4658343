// The patch encoder's strategy in one place: the tuning numbers in one
// table, a row per kind of pair with the reason for each number, and the
// pure function from what has been measured of a pair to what the encoder
// does with it. patch_encode.cpp measures and runs the plan; it decides
// nothing itself.
//
// A plan is made in three steps, each with more facts: from the sizes
// alone (the row: how many OLDs, how the parse runs), then from the
// reference stage (which OLD), then from the covers and their samples
// (which forms, and whether two codings run side by side or in turn).
#pragma once

#include <cstddef>
#include <cstdint>

#include "cover_choice.h"
#include "stream_coding.h"

namespace patchenc {

// The kinds of pair the table has a row for, by size.
enum class PairKind { kSmall, kLarge };

struct PlanRow {
    PairKind kind;
    const char* name;
    // The row's pairs: OLD and NEW of at most this many bytes together.
    std::uint64_t upTo;
    // Coded over OLD and over OLD' (the reference stage's) side by side,
    // and in both forms side by side within each, the smallest kept; else
    // over one OLD, in the forms the samples pick.
    bool everyWay;
    // Coded over one OLD: OLD' where the stage rewrites at least one byte
    // of OLD in this many.
    std::uint32_t rewriteShare;
    HalvesTuning halves;
    std::uint32_t niceLength;         // a match this long is taken without weighing the others
    std::uint32_t coveredNiceLength;  // the same for the cover form
    CoverSampling sampling;
    // What the samples say, as the share the covers that pay cost of the
    // plain form, in 1/1000ths: the cover form alone at or below
    // coveredUpTo, the plain form alone from plainFrom, both in turn
    // between (the smaller kept).
    std::uint32_t coveredUpTo, plainFrom;
};

// The table. Why each number is what it is:
//  - small pairs, up to 8 MiB together: every way is affordable (four
//    codings of a few megabytes take seconds) and exact, so nothing is
//    estimated; the parse runs in one pass.
//  - large pairs: one coding where four would take four times as long. The
//    stage pays where it rewrites one byte of OLD in 400 or more (builds
//    with references all through them; on 21 MB of libraries after one PE
//    image, rewriting fewer, its block and wrong moves cost more than it
//    saved). The parse runs in halves on two cores from 1 MiB of NEW, the
//    second half warmed up on the 256 KiB before it (0.06 % larger on 6 MB,
//    0.2 % on a 21 MB library). Over covers NEW less OLD is mostly runs of
//    zeros, and weighing matches up to 273 bytes picks where one ends and
//    the next starts: 1.2 to 3.2 % smaller on libraries of 12 to 24 MB
//    built twice with debug information (longer ones gained little more at
//    twice the time; on the plain form, nothing).
//  - the samples: 64 of 16 KiB, each piece at least 64 KiB of NEW, after
//    8 KiB of warm-up, over 32 KiB of OLD each side of each cover they
//    meet. Fewer samples missed the stretches where covers cost (a program
//    rebuilt before its assets, an asset laid over an older one's layout);
//    longer ones cost time and decided no better. Where the samples say the
//    cover form saves 3 % or more it is coded alone (libraries built twice
//    with debug information: 36 to 41 % on the samples, 30 % in the
//    patches); where they say it saves under 0.5 %, the plain form alone;
//    between, a sample's noise could pick the larger form, and both are
//    made.
inline constexpr PlanRow kPlanRows[] = {
    {PairKind::kSmall, "small", std::uint64_t(8) << 20, true, 0, {0, 0}, 128, 128, {}, 0, 0},
    {PairKind::kLarge,
     "large",
     ~std::uint64_t(0),
     false,
     400,
     {1u << 20, 256u << 10},
     128,
     273,
     {64, 64u << 10, 16u << 10, 8u << 10, 32u << 10, 128},
     970,
     995},
};

// The row of a pair of the given sizes.
const PlanRow& RowFor(std::uint64_t oldSize, std::uint64_t newSize);
// The row of the given kind (to run a kind's path on other sizes).
const PlanRow& RowOf(PairKind kind);

// Which OLD a pair is coded over.
enum class OldChoice { kAsIs, kRelocated, kBoth };
// Which forms a pair is coded in.
enum class FormChoice { kPlain, kCovered, kBoth };

// What is known of a pair when a step of the plan is made.
struct PairFacts {
    const PlanRow* row = nullptr;
    // The stage: whether one was planned for the pair (both PE images of one
    // kind), and how many of OLD's bytes OLD' rewrites.
    bool staged = false;
    std::uint64_t oldSize = 0, rewritten = 0;
    // The covers found (kept, after the samples) and, where sampled, what
    // the samples cost plain and with the covers that pay.
    std::size_t covers = 0;
    std::uint64_t samplesPlain = 0, samplesCovered = 0;
};

struct PatchPlan {
    OldChoice old = OldChoice::kAsIs;
    FormChoice forms = FormChoice::kPlain;
    bool sideBySide = false;  // two codings on two cores (memory of two), else in turn
};

// The plan from the facts so far: the OLD from the stage's facts, the forms
// from the covers' (sampled or not, as the row says).
PatchPlan PlanPatch(const PairFacts& facts);

}  // namespace patchenc
