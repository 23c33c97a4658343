// Applies a fuzz input's patch to its OLD as the updater does: OLD and the
// patch each in a buffer of exactly their size, NEW in one of the size the
// patch's header gives (when it names this OLD and at most largestNew bytes;
// else a small one, which the applier must refuse), the patch applied in
// place. Shared by the targets that apply patches (patch_fuzz, apply_fuzz).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "patch_decode.h"

inline std::unique_ptr<std::uint8_t[]> ExactCopy(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size]);
    if (size) std::memcpy(copy.get(), data, size);
    return copy;
}

inline void ApplyInPlace(const std::uint8_t* oldData, std::size_t oldSize, const std::uint8_t* patchData,
                         std::size_t patchSize, std::uint32_t largestNew) {
    const auto old = ExactCopy(oldData, oldSize);
    const auto patch = ExactCopy(patchData, patchSize);
    std::uint32_t headerOld = 0, headerNew = 0;
    std::size_t newSize = 16;
    if (ReadPatchSizes(patch.get(), patchSize, headerOld, headerNew) && headerOld == oldSize && headerNew <= largestNew)
        newSize = headerNew;
    const std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[newSize]);  // as the updater's, not cleared
    ApplyPatchInPlace(old.get(), oldSize, patch.get(), patchSize, out.get(), newSize);
}
