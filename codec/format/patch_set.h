// The patch set a patch SETUP.exe carries as the raw-data resource
// "EXEPATCH": the new build's identity and, for each earlier build it
// patches from, that build's identity and the patch (patch_format.h) that turns
// it into the new build. The new build's integrity record ("EXESUM") is
// carried too, and a patch SETUP.exe may also carry the whole container
// ("EXE") for any other file.
//
//   offset 0   4 bytes   signature "OVPS"
//   offset 4   uint32    version (1)
//   offset 8   uint32    new build's size
//   offset 12  32 bytes  new build's SHA-256
//   offset 44  uint32    number of bases, 1..kMaxBases
//   offset 48  per base, 44 bytes: uint32 size, 32 bytes SHA-256, uint32
//              patch offset, uint32 patch size (offsets from the set's start)
//   then the patches, each within the set
// All integers little-endian. A reader checks every field against the set's
// own size before it uses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "byte_order.h"

namespace payload {

inline constexpr const char* kPatchSetResource = "EXEPATCH";
inline constexpr std::uint8_t kPatchSetSignature[4] = {'O', 'V', 'P', 'S'};
inline constexpr std::uint32_t kPatchSetVersion = 1;
inline constexpr int kSha256Size = 32;
inline constexpr std::size_t kPatchSetHeaderSize = 48;
inline constexpr std::size_t kPatchSetEntrySize = 44;
inline constexpr std::uint32_t kMaxBases = 64;

struct BuildIdentity {
    std::uint32_t size = 0;
    std::uint8_t sha256[kSha256Size] = {};

    bool operator==(const BuildIdentity& o) const {
        return size == o.size && std::memcmp(sha256, o.sha256, kSha256Size) == 0;
    }
};

struct PatchSetBase {
    BuildIdentity identity;
    const std::uint8_t* patch = nullptr;  // within the set
    std::uint32_t patchSize = 0;
};

struct PatchSet {
    BuildIdentity target;
    std::vector<PatchSetBase> bases;

    // Reads set[0, size); false when anything lies outside it or the
    // signature, version or base count is not one this version reads.
    static bool Read(const std::uint8_t* set, std::size_t size, PatchSet& out) {
        if (size < kPatchSetHeaderSize || std::memcmp(set, kPatchSetSignature, 4) != 0 ||
            LoadU32LE(set + 4) != kPatchSetVersion)
            return false;
        out = PatchSet{};
        out.target.size = LoadU32LE(set + 8);
        std::memcpy(out.target.sha256, set + 12, kSha256Size);
        const std::uint32_t count = LoadU32LE(set + 44);
        if (count == 0 || count > kMaxBases || (size - kPatchSetHeaderSize) / kPatchSetEntrySize < count) return false;
        out.bases = std::vector<PatchSetBase>(count);  // one allocation, no growth
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t* e = set + kPatchSetHeaderSize + i * kPatchSetEntrySize;
            PatchSetBase& base = out.bases.data()[i];  // i < count: no checked operator[] needed
            base.identity.size = LoadU32LE(e);
            std::memcpy(base.identity.sha256, e + 4, kSha256Size);
            const std::uint32_t offset = LoadU32LE(e + 36), length = LoadU32LE(e + 40);
            if (offset > size || length > size - offset) return false;
            base.patch = set + offset;
            base.patchSize = length;
        }
        return true;
    }

    // The set's bytes, each base's patch given in `patches` (same order).
    static std::vector<std::uint8_t> Write(const BuildIdentity& target, const std::vector<BuildIdentity>& bases,
                                           const std::vector<std::vector<std::uint8_t>>& patches) {
        std::vector<std::uint8_t> out(kPatchSetHeaderSize + bases.size() * kPatchSetEntrySize);
        std::memcpy(out.data(), kPatchSetSignature, 4);
        StoreU32LE(out.data() + 4, kPatchSetVersion);
        StoreU32LE(out.data() + 8, target.size);
        std::memcpy(out.data() + 12, target.sha256, kSha256Size);
        StoreU32LE(out.data() + 44, std::uint32_t(bases.size()));
        std::size_t offset = out.size();
        for (std::size_t i = 0; i < bases.size(); ++i) {
            std::uint8_t* e = out.data() + kPatchSetHeaderSize + i * kPatchSetEntrySize;
            StoreU32LE(e, bases[i].size);
            std::memcpy(e + 4, bases[i].sha256, kSha256Size);
            StoreU32LE(e + 36, std::uint32_t(offset));
            StoreU32LE(e + 40, std::uint32_t(patches[i].size()));
            offset += patches[i].size();
        }
        for (const auto& patch : patches) out.insert(out.end(), patch.begin(), patch.end());
        return out;
    }
};

}  // namespace payload
