// Fuzzes the patch applier alone, as the updater runs it, on builds of real
// size: an input is OLD's length (four bytes, little endian), OLD, then a
// patch. OLD sits in a buffer of exactly its size and the patch is applied
// in place (a version 2 patch rewrites OLD's references first), into a
// buffer of exactly the size its header gives: whatever the bytes, it must
// succeed or fail without touching memory outside them. Its seeds are patches
// between real i686 and x86-64 builds (made by make_apply_seed in the bounded
// run; fuzz/corpus/apply keeps small ones and the inputs of faults found).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "patch_decode.h"

namespace {

// NEW is allocated as the header says, up to a bound that keeps a run fast;
// a larger claim is tried at a small size, where the applier must refuse it.
constexpr std::uint32_t kLargestNew = 64u << 20;

std::unique_ptr<std::uint8_t[]> Exact(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size]);
    if (size) std::memcpy(copy.get(), data, size);
    return copy;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const std::uint32_t claimed = std::uint32_t(data[0]) | std::uint32_t(data[1]) << 8 |
                                  std::uint32_t(data[2]) << 16 | std::uint32_t(data[3]) << 24;
    const std::size_t oldSize = claimed < size - 4 ? claimed : size - 4;
    const auto old = Exact(data + 4, oldSize);
    const std::size_t patchSize = size - 4 - oldSize;
    const auto patch = Exact(data + 4 + oldSize, patchSize);
    std::uint32_t headerOld = 0, headerNew = 0;
    std::size_t newSize = 16;
    if (ReadPatchSizes(patch.get(), patchSize, headerOld, headerNew) && headerOld == oldSize &&
        headerNew <= kLargestNew)
        newSize = headerNew;
    const std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[newSize]);  // as the updater's, not cleared
    ApplyPatchInPlace(old.get(), oldSize, patch.get(), patchSize, out.get(), newSize);
    return 0;
}
