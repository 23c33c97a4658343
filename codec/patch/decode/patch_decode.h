// Applying a patch (patch_format.h): rebuilds NEW from OLD in memory. Small
// and safe on any input: whatever the patch's bytes, it reads and writes only
// within the buffers it is given, and it spends bounded time on each output
// byte. Depends on the reference stage (codec/patch/exe) and the language.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads the sizes a patch's header gives for OLD and NEW. False when the
// patch is too short or its header is not one this version reads.
bool ReadPatchSizes(const std::uint8_t* patch, std::size_t patchSize, std::uint32_t& oldSize, std::uint32_t& newSize);

// Writes NEW into out[0, newSize) from old[0, oldSize) and the patch. False
// when the sizes differ from the header's, or the patch is malformed or
// truncated: then out holds some bytes of no meaning. The caller still checks
// NEW against its own checksum: a patch for another OLD can decode cleanly.
bool ApplyPatch(const std::uint8_t* old, std::size_t oldSize, const std::uint8_t* patch, std::size_t patchSize,
                std::uint8_t* out, std::size_t newSize);

// The same, rewriting old's bytes where the patch relocates OLD's references
// (patch_format.h, version 2) instead of working on a copy of them: old's
// bytes have no meaning afterwards.
bool ApplyPatchInPlace(std::uint8_t* old, std::size_t oldSize, const std::uint8_t* patch, std::size_t patchSize,
                       std::uint8_t* out, std::size_t newSize);
