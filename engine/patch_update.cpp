// A patched update. Memory is the old build and the new one, each held once
// (the old file read whole, the new build rebuilt in a buffer of its size),
// plus the patch set as the module maps it; the old build is let go before
// a whole container is decoded instead. A patch with the reference stage
// relocates the old build's references in that same buffer, after its
// SHA-256 is taken (with a bit per byte of it more while it does).
#include "patch_update.h"

#include <memory>
#include <new>

#include "build_identity.h"
#include "payload_model.h"

namespace {

bool SizeIsKnown(const payload::PatchSet& set, std::int64_t size) {
    if (size < 0) return false;
    if (std::uint64_t(size) == set.target.size) return true;
    for (const auto& base : set.bases)
        if (std::uint64_t(size) == base.identity.size) return true;
    return false;
}

}  // namespace

PatchOutcome UpdateFromPatchSet(const std::uint8_t* setBytes, std::size_t setSize, TStream* container,
                                const CarriedRecord& record, TReplaceSite& site) {
    site.RemoveLeftover();
    site.CheckTarget();
    const auto check = ReadRecord(record);
    payload::PatchSet set;
    RequireIntact(payload::ReadCarriedPatchSet({true, setBytes, setSize}, set));

    const std::int64_t size = site.TargetSize();
    if (SizeIsKnown(set, size)) {
        // Both buffers default-initialised: the file and the applier fill
        // every byte.
        std::unique_ptr<std::uint8_t[]> old(new std::uint8_t[std::size_t(size)]);
        site.ReadTarget(old.get(), std::size_t(size));
        const payload::BuildIdentity installed = payload::IdentityOf(old.get(), std::size_t(size));
        if (installed == set.target) return PatchOutcome::kAlreadyNew;
        const std::size_t base = payload::FindBase(set, installed);
        if (base != payload::kNoBase) {
            RequireIntact(payload::CheckBasePatch(set, base, check));
            const std::uint32_t newSize = set.target.size;
            std::unique_ptr<std::uint8_t[]> fresh(new (std::nothrow) std::uint8_t[newSize]);
            if (!fresh) RaiseReadError();  // a new build too large to hold
            RequireIntact(payload::RebuildFromBase(set, base, old.get(), installed.size, fresh.get(), *check));
            old.reset();
            SwitchInBytes(fresh.get(), newSize, site);
            return PatchOutcome::kPatched;
        }
    }
    if (!container) throw EUnknownBuild(size < 0 ? EUnknownBuild::Found::kNoFile : EUnknownBuild::Found::kOtherFile);
    SwitchInDecoded(*container, check, site);
    return PatchOutcome::kWhole;
}
