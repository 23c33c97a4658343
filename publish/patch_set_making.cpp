// Making a patch SETUP.exe's patch set.
#include "patch_set_making.h"

#include "build_identity.h"
#include "patch_set.h"

std::vector<std::uint8_t> MakePatchSet(const std::vector<std::uint8_t>& fresh,
                                       const std::vector<std::vector<std::uint8_t>>& bases,
                                       const BaseProgressFn& progress) {
    std::vector<payload::BuildIdentity> identities;
    std::vector<std::vector<std::uint8_t>> patches;
    for (std::size_t i = 0; i < bases.size(); ++i) {
        const std::vector<std::uint8_t>& old = bases[i];
        identities.push_back(payload::IdentityOf(old));
        PatchOptions options;
        if (progress) options.progress = [&progress, i](PatchStep step, double done) { progress(i, step, done); };
        patches.push_back(EncodePatch(old.data(), old.size(), fresh.data(), fresh.size(), options));
    }
    return payload::PatchSet::Write(payload::IdentityOf(fresh), identities, patches);
}
