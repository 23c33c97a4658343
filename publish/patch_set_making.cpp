// Making a patch SETUP.exe's patch set.
#include "patch_set_making.h"

#include <utility>

#include "build_identity.h"
#include "patch_set.h"

namespace publish {

std::vector<std::uint8_t> MakePatchSet(const std::vector<std::uint8_t>& fresh,
                                       std::vector<std::vector<std::uint8_t>> bases, const BaseProgressFn& progress) {
    std::vector<payload::BuildIdentity> identities;
    std::vector<std::vector<std::uint8_t>> patches;
    for (std::size_t i = 0; i < bases.size(); ++i) {
        identities.push_back(payload::IdentityOf(bases[i]));
        PatchOptions options;
        // The callback captures `progress` by reference and the base's index by value; it is only
        // called while EncodePatch runs.
        if (progress) options.progress = [&progress, i](PatchStep step, double done) { progress(i, step, done); };
        // The identity is taken before the base is moved into the encoder. After the move,
        // bases[i] is left moved-from.
        patches.push_back(EncodePatch(std::move(bases[i]), fresh.data(), fresh.size(), options));
    }
    // The identities and patches stay in the bases' order, so entry i pairs the two.
    return payload::PatchSet::Write(payload::IdentityOf(fresh), identities, patches);
}

}  // namespace publish
