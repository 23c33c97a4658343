// Fuzzes the patch format both ways. An input whose first byte is even is
// OLD's length (two bytes), OLD, then a patch: applying it in place, as the
// updater does (a version 2 patch rewrites OLD's references first), must
// succeed or fail without touching memory outside its exact-size buffers.
// An odd first byte splits the rest into OLD and NEW: the encoder's patch
// (with the reference stage where both are PE images) must rebuild NEW. The
// seeds include PE images and version 2 patches (apply-stage-*,
// roundtrip-stage-*), so hostile images and stage blocks are reached.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "apply_in_place.h"
#include "patch_decode.h"
#include "patch_encode.h"

namespace {

constexpr std::uint32_t kLargestNew = 1 << 20;

void ApplyArbitrary(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return;
    const std::size_t oldSize = std::min<std::size_t>(data[0] | data[1] << 8, size - 2);
    ApplyInPlace(data + 2, oldSize, data + 2 + oldSize, size - 2 - oldSize, kLargestNew);
}

void RoundTrip(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return;
    const std::size_t oldSize = std::size_t(data[0]) * 16;  // the rest is NEW
    const std::vector<std::uint8_t> old(data + 1, data + 1 + std::min(oldSize, size - 1));
    const std::vector<std::uint8_t> now(data + 1 + old.size(), data + size);
    const std::vector<std::uint8_t> patch = EncodePatch(old.data(), old.size(), now.data(), now.size());
    std::vector<std::uint8_t> out(now.size() + 1, 0);
    if (!ApplyPatch(old.data(), old.size(), patch.data(), patch.size(), out.data(), now.size())) std::abort();
    for (std::size_t i = 0; i < now.size(); ++i)
        if (out[i] != now[i]) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    if (data[0] & 1)
        RoundTrip(data + 1, size - 1);
    else
        ApplyArbitrary(data + 1, size - 1);
    return 0;
}
