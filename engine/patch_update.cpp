// A patched update. Memory is the old build and the new one, each held once
// (the old file read whole, the new build rebuilt in a buffer of its size),
// plus the patch set as the module maps it; the old build is let go before
// a whole container is decoded instead.
#include "patch_update.h"

#include <memory>

#include "crc32.h"
#include "patch_decode.h"
#include "patch_set.h"
#include "sha256.h"

namespace {

static_assert(kSha256DigestSize == payload::kSha256Size);

bool SizeIsKnown(const payload::PatchSet& set, std::int64_t size) {
    if (size < 0) return false;
    if (std::uint64_t(size) == set.target.size) return true;
    for (const auto& base : set.bases)
        if (std::uint64_t(size) == base.identity.size) return true;
    return false;
}

bool Matches(const std::optional<payload::ChecksumRecord>& check, const std::uint8_t* bytes, std::size_t size) {
    if (!check) return false;
    const payload::ChecksumRecord& record = *check;
    return record.decodedLength >= 0 && std::uint64_t(record.decodedLength) == size &&
           Crc32(bytes, size) == record.crc32;
}

// A set or patch that does not give what it claims: the read error, as a
// damaged container.
[[noreturn]] void Damaged() { throw EReadError(kit_text::kReadError); }

}  // namespace

PatchOutcome UpdateFromPatchSet(const std::uint8_t* setBytes, std::size_t setSize, TStream* container,
                                const std::optional<payload::ChecksumRecord>& check, TReplaceSite& site) {
    site.RemoveLeftover();
    site.CheckTarget();
    payload::PatchSet set;
    if (!payload::PatchSet::Read(setBytes, setSize, set)) Damaged();

    const std::int64_t size = site.TargetSize();
    if (SizeIsKnown(set, size)) {
        // Both buffers default-initialised: the file and the applier fill
        // every byte.
        std::unique_ptr<std::uint8_t[]> old(new std::uint8_t[std::size_t(size)]);
        payload::BuildIdentity installed;
        installed.size = std::uint32_t(size);
        site.ReadTarget(old.get(), installed.size);
        Sha256(old.get(), installed.size, installed.sha256);
        if (installed == set.target) return PatchOutcome::kAlreadyNew;
        const std::uint32_t newSize = set.target.size;
        for (const auto& base : set.bases) {
            if (!(installed == base.identity)) continue;
            std::unique_ptr<std::uint8_t[]> fresh(new std::uint8_t[newSize]);
            if (!ApplyPatch(old.get(), installed.size, base.patch, base.patchSize, fresh.get(), newSize) ||
                !Matches(check, fresh.get(), newSize))
                Damaged();
            old.reset();
            SwitchInBytes(fresh.get(), newSize, site);
            return PatchOutcome::kPatched;
        }
    }
    if (!container) throw EUnknownBuild();
    SwitchInDecoded(*container, check, site);
    return PatchOutcome::kWhole;
}
