// A patched update. Memory is the old build and the new one, each held once
// (the old file read whole, the new build rebuilt in a buffer of its size),
// plus the patch set as the module maps it; the old build is let go before
// a whole container is decoded instead. A patch with the reference stage
// relocates the old build's references in that same buffer, after its
// SHA-256 is taken (with a bit per byte of it more while it does).
#include "patch_update.h"

#include <memory>
#include <new>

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

payload::BuildIdentity IdentityOf(const std::uint8_t* bytes, std::uint32_t size) {
    payload::BuildIdentity identity;
    identity.size = size;
    Sha256(bytes, size, identity.sha256);
    return identity;
}

// The patched build against both what the record says and the set's
// identity of the new build.
bool IsNewBuild(const std::uint8_t* bytes, std::uint32_t size, const std::optional<payload::ChecksumRecord>& check,
                const payload::BuildIdentity& target) {
    if (!check) return false;
    const payload::ChecksumRecord& record = *check;
    return record.decodedLength >= 0 && std::uint64_t(record.decodedLength) == size &&
           Crc32(bytes, size) == record.crc32 && IdentityOf(bytes, size) == target;
}

// Before the new build's size decides any memory: the patch's header must
// be for this OLD and give the set's size, which the format keeps within
// its limit (the record is checked against the patched build after).
bool PatchGivesSize(const payload::PatchSetBase& base, std::uint32_t oldSize, std::uint32_t newSize) {
    std::uint32_t headerOld = 0, headerNew = 0;
    return ReadPatchSizes(base.patch, base.patchSize, headerOld, headerNew) && headerOld == oldSize &&
           headerNew == newSize;
}

// A set or patch that does not give what it claims: the read error, as a
// damaged container.
[[noreturn]] void Damaged() { throw EReadError(kit_text::kReadError); }

}  // namespace

PatchOutcome UpdateFromPatchSet(const std::uint8_t* setBytes, std::size_t setSize, TStream* container,
                                const CarriedRecord& record, TReplaceSite& site) {
    site.RemoveLeftover();
    site.CheckTarget();
    const auto check = ReadRecord(record);
    payload::PatchSet set;
    if (!payload::PatchSet::Read(setBytes, setSize, set)) Damaged();

    const std::int64_t size = site.TargetSize();
    if (SizeIsKnown(set, size)) {
        // Both buffers default-initialised: the file and the applier fill
        // every byte.
        std::unique_ptr<std::uint8_t[]> old(new std::uint8_t[std::size_t(size)]);
        site.ReadTarget(old.get(), std::size_t(size));
        const payload::BuildIdentity installed = IdentityOf(old.get(), std::uint32_t(size));
        if (installed == set.target) return PatchOutcome::kAlreadyNew;
        const std::uint32_t newSize = set.target.size;
        for (const auto& base : set.bases) {
            if (!(installed == base.identity)) continue;
            if (!PatchGivesSize(base, installed.size, newSize)) Damaged();
            std::unique_ptr<std::uint8_t[]> fresh(new (std::nothrow) std::uint8_t[newSize]);
            if (!fresh) Damaged();
            if (!ApplyPatchInPlace(old.get(), installed.size, base.patch, base.patchSize, fresh.get(), newSize) ||
                !IsNewBuild(fresh.get(), newSize, check, set.target))
                Damaged();
            old.reset();
            SwitchInBytes(fresh.get(), newSize, site);
            return PatchOutcome::kPatched;
        }
    }
    if (!container) throw EUnknownBuild(size < 0 ? EUnknownBuild::Found::kNoFile : EUnknownBuild::Found::kOtherFile);
    SwitchInDecoded(*container, check, site);
    return PatchOutcome::kWhole;
}
