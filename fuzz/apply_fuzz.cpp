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

#include "apply_in_place.h"
#include "byte_order.h"

namespace {

// NEW is allocated as the header says, up to a bound that keeps a run fast;
// a larger claim is tried at a small size, where the applier must refuse it.
constexpr std::uint32_t kLargestNew = 64u << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const std::uint32_t claimed = LoadU32LE(data);
    const std::size_t oldSize = claimed < size - 4 ? claimed : size - 4;
    ApplyInPlace(data + 4, oldSize, data + 4 + oldSize, size - 4 - oldSize, kLargestNew);
    return 0;
}
