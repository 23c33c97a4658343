// The patch set a patch SETUP.exe carries as the raw-data resource
// "EXEPATCH": the new build's identity and, for each earlier build it
// patches from, that build's identity and the patch (patch_format.h) that turns
// it into the new build. The new build's integrity record ("EXESUM") is
// carried too, and a patch SETUP.exe may also carry the whole container
// ("EXE") for any other file.
//
//   offset 0   4 bytes   signature "OVPS"
//   offset 4   uint32    version (1 or 2)
//   offset 8   uint32    new build's size
//   offset 12  32 bytes  new build's SHA-256
//   offset 44  uint32    number of bases, 1..kMaxBases
//   offset 48  per base: uint32 size, 32 bytes SHA-256, uint32 patch offset,
//              uint32 patch size (offsets from the set's start): 44 bytes;
//              version 2 adds the patch's own SHA-256: 76 bytes
//   then the patches, each within the set
// All integers little-endian. A reader checks every field against the set's
// own size before it uses it. Version 2 lets a patch be checked as it is
// carried, without its base; the updater reads both versions alike (it
// checks the build a patch gives against the integrity record).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "byte_order.h"
#include "sha256.h"

namespace payload {

inline constexpr const char* kPatchSetResource = "EXEPATCH";
inline constexpr std::uint8_t kPatchSetSignature[4] = {'O', 'V', 'P', 'S'};
inline constexpr std::uint32_t kPatchSetVersion = 2;  // the version written
inline constexpr std::uint32_t kPatchSetVersion1 = 1;
inline constexpr int kSha256Size = 32;
inline constexpr std::size_t kPatchSetHeaderSize = 48;
inline constexpr std::size_t kPatchSetEntrySize1 = 44;
inline constexpr std::size_t kPatchSetEntrySize = kPatchSetEntrySize1 + kSha256Size;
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
    const std::uint8_t* patchSha256 = nullptr;  // within the set; none in version 1
};

struct PatchSet {
    std::uint32_t version = kPatchSetVersion;
    BuildIdentity target;
    std::vector<PatchSetBase> bases;

    // Reads set[0, size); false when anything lies outside it or the
    // signature, version or base count is not one this version reads.
    static bool Read(const std::uint8_t* set, std::size_t size, PatchSet& out) {
        if (size < kPatchSetHeaderSize || std::memcmp(set, kPatchSetSignature, 4) != 0) return false;
        const std::uint32_t version = LoadU32LE(set + 4);
        if (version != kPatchSetVersion && version != kPatchSetVersion1) return false;
        const std::size_t entrySize = version == kPatchSetVersion1 ? kPatchSetEntrySize1 : kPatchSetEntrySize;
        out = PatchSet{};
        out.version = version;
        out.target.size = LoadU32LE(set + 8);
        std::memcpy(out.target.sha256, set + 12, kSha256Size);
        const std::uint32_t count = LoadU32LE(set + 44);
        if (count == 0 || count > kMaxBases || (size - kPatchSetHeaderSize) / entrySize < count) return false;
        out.bases = std::vector<PatchSetBase>(count);  // one allocation, no growth
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t* e = set + kPatchSetHeaderSize + i * entrySize;
            PatchSetBase& base = out.bases.data()[i];  // i < count: no checked operator[] needed
            base.identity.size = LoadU32LE(e);
            std::memcpy(base.identity.sha256, e + 4, kSha256Size);
            const std::uint32_t offset = LoadU32LE(e + 36), length = LoadU32LE(e + 40);
            if (offset > size || length > size - offset) return false;
            base.patch = set + offset;
            base.patchSize = length;
            if (version != kPatchSetVersion1) base.patchSha256 = e + kPatchSetEntrySize1;
        }
        return true;
    }

    // The set's bytes, each base's patch given in `patches` (same order);
    // in version 2 (the one written) with each patch's SHA-256. Version 1
    // is written only to show that its sets are still read.
    static std::vector<std::uint8_t> Write(const BuildIdentity& target, const std::vector<BuildIdentity>& bases,
                                           const std::vector<std::vector<std::uint8_t>>& patches,
                                           std::uint32_t version = kPatchSetVersion) {
        const std::size_t entrySize = version == kPatchSetVersion1 ? kPatchSetEntrySize1 : kPatchSetEntrySize;
        std::vector<std::uint8_t> out(kPatchSetHeaderSize + bases.size() * entrySize);
        std::memcpy(out.data(), kPatchSetSignature, 4);
        StoreU32LE(out.data() + 4, version);
        StoreU32LE(out.data() + 8, target.size);
        std::memcpy(out.data() + 12, target.sha256, kSha256Size);
        StoreU32LE(out.data() + 44, std::uint32_t(bases.size()));
        std::size_t offset = out.size();
        for (std::size_t i = 0; i < bases.size(); ++i) {
            std::uint8_t* e = out.data() + kPatchSetHeaderSize + i * entrySize;
            StoreU32LE(e, bases[i].size);
            std::memcpy(e + 4, bases[i].sha256, kSha256Size);
            StoreU32LE(e + 36, std::uint32_t(offset));
            StoreU32LE(e + 40, std::uint32_t(patches[i].size()));
            if (version != kPatchSetVersion1) Sha256(patches[i].data(), patches[i].size(), e + kPatchSetEntrySize1);
            offset += patches[i].size();
        }
        // Sized once, then filled (GCC 12 misreads the bounds of repeated inserts).
        std::size_t at = out.size();
        out.resize(offset);
        for (const auto& patch : patches) {
            if (!patch.empty()) std::memcpy(out.data() + at, patch.data(), patch.size());
            at += patch.size();
        }
        return out;
    }
};

}  // namespace payload
