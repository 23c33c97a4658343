// Making a patch (patch_format.h) that turns OLD into NEW, of near the least
// size the format allows: matches into OLD and NEW from a suffix array, and
// a parse of least price under the adaptive model's current prices. A patch
// is made plain, with covers (NEW coded as its difference from OLD where
// they agree on most bytes, cover_finder.h), or both with the smaller kept:
// a small pair both ways; a large one in the form the share of NEW its
// covers hold picks (both where that share does not decide), parsed in two
// halves on two cores.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "patch_format.h"

// The reference stage (patch_format.h, version 2): on where OLD and NEW are
// PE images of one kind and the stage makes the smaller patch (for builds up
// to PatchOptions::bothWaysLimit the patch is made both ways, on two cores
// where there are two; for larger ones the stage is on where it rewrites a
// fair share of OLD), always on where they are such images, or never.
enum class ExeStage { kAuto, kOn, kOff };

// The steps of making a patch, in their order: finding the references of
// both images and the map between them (unless the stage is off), finding
// the covers and sorting the suffixes of OLD||NEW (and setting OLD's places
// apart as match candidates), then the parse and coding of NEW. The codings
// made side by side (plain and with covers; over OLD and OLD') are reported
// as one: each step as far as the slowest has come.
enum class PatchStep { kAnalysing, kSorting, kCoding };

struct PatchOptions {
    int pb = 2;  // position bits of the contexts, 0..patchfmt::kMaxPb
    // A match this long is taken without weighing the others.
    std::uint32_t niceLength = 128;
    // The same for a large pair coded over covers. There NEW less OLD is
    // mostly runs of zeros, and weighing matches up to this long picks where
    // one ends and another starts: 1.2 to 3.2 % smaller on libraries of 12
    // to 24 MB built twice with debug information, for 15 to 19 % more
    // time. Weighing still longer ones gained a little more at twice the
    // cost; on pairs coded plain, and on small pairs, it gained nothing.
    std::uint32_t coveredNiceLength = 273;
    ExeStage exeStage = ExeStage::kAuto;
    // OLD and NEW of more bytes than this together are a large pair: with
    // ExeStage::kAuto coded over one OLD (OLD' where the stage rewrites at
    // least one byte of OLD in 400, else OLD), in the form its covers pick,
    // and parsed in halves. Builds of many megabytes that gain from the
    // stage have references all through them, and one coding takes a
    // quarter of the time of four.
    std::size_t bothWaysLimit = std::size_t(8) << 20;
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
