// Making a patch (patch_format.h) that turns OLD into NEW, of near the least
// size the format allows: matches into OLD and NEW from a suffix array, and
// a parse of least price under the adaptive model's current prices. A patch
// is made plain, with covers (NEW coded as its difference from OLD where
// they agree on most bytes, cover_finder.h), or both ways with the smaller
// kept, over OLD as it is or relocated by the reference stage: how, for
// each kind of pair, is the plan's (patch_plan.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "patch_format.h"

// The reference stage (patch_format.h, version 2): as the plan says (a small
// pair made both ways, on two cores where there are two; a larger one over
// OLD' where the stage rewrites a fair share of OLD), always on where OLD
// and NEW are PE images of one kind, or never.
enum class ExeStage { kAuto, kOn, kOff };

// The forms of the coding: as the plan says, or one forced (for measuring
// each form; kCovered on a pair with no covers is the plain form).
enum class PatchForm { kAuto, kPlain, kCovered };

// The kind of pair the plan takes a pair for: by its size, or forced (to
// run a large pair's path on small builds).
enum class PatchKind { kBySize, kSmall, kLarge };

// The steps of making a patch, in their order: analysing (finding the
// references of both images and the map between them, unless the stage is
// off; for a large pair also its covers and their samples), sorting (a
// small pair's covers, the suffixes of OLD||NEW, and OLD's places set apart
// as match candidates), then the parse and coding of NEW. The codings made
// side by side (plain and with covers; over OLD and OLD') are reported as
// one: each step as far as the slowest has come.
enum class PatchStep { kAnalysing, kSorting, kCoding };

struct PatchOptions {
    int pb = 2;  // position bits of the contexts, 0..patchfmt::kMaxPb
    ExeStage exeStage = ExeStage::kAuto;
    PatchForm form = PatchForm::kAuto;
    PatchKind kind = PatchKind::kBySize;
    // Told now and then the step under way and the share of it done, 0 to
    // 1: every step it takes in their order, each from 0 at its start,
    // rising, to 1 at its end (the share of coding is that of NEW's bytes
    // coded). Called on the thread that called EncodePatch.
    std::function<void(PatchStep step, double done)> progress;
};

// The whole patch, header included. Raises Exception when OLD or NEW is
// larger than patchfmt::kMaxSize.
std::vector<std::uint8_t> EncodePatch(const std::uint8_t* old, std::size_t oldSize, const std::uint8_t* newData,
                                      std::size_t newSize, const PatchOptions& options = {});

// The same patch, from an OLD handed over: its buffer becomes the text the
// encoder sorts (OLD then NEW), or is freed once OLD' is made from it, so
// that OLD is not held twice while the patch is made.
std::vector<std::uint8_t> EncodePatch(std::vector<std::uint8_t> old, const std::uint8_t* newData, std::size_t newSize,
                                      const PatchOptions& options = {});
