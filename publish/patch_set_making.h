// The patch set a patch SETUP.exe carries, made: a patch from each earlier
// build to the new one by the patch encoder, each base named by its
// identity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "patch_encode.h"

namespace publish {

// Told, now and then, the index of the base being patched from, the step
// of making its patch and the share of that step done (PatchOptions).
using BaseProgressFn = std::function<void(std::size_t base, PatchStep step, double done)>;

// The set of patches turning each of `bases` into `fresh`, in their order.
// Every build is at most patchfmt::kMaxSize bytes (the caller checks). The
// bases are handed over: each is given to the encoder, which keeps it no
// longer than it needs it.
std::vector<std::uint8_t> MakePatchSet(const std::vector<std::uint8_t>& fresh,
                                       std::vector<std::vector<std::uint8_t>> bases,
                                       const BaseProgressFn& progress = {});

}  // namespace publish
