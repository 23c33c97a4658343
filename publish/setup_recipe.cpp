// The one recipe for a SETUP.exe (setup_recipe.h).
#include "setup_recipe.h"

#include <utility>

#include "build_identity.h"
#include "patch_set.h"
#include "setup_image.h"

namespace publish {

namespace {

void StepDone(const SetupSteps& steps) {
    // stepDone is optional; with none, nothing is reported.
    if (steps.stepDone) steps.stepDone();
}

// The patch set from the bases, with the patches given or made here.
Bytes PatchSetOf(SetupRequest& request, const SetupSteps& steps) {
    // With no patches given, the bases are moved into the patch maker, so request.bases is spent
    // after this.
    if (request.patches.empty()) return MakePatchSet(request.build, std::move(request.bases), steps.patching);
    std::vector<payload::BuildIdentity> identities;
    // With patches given, only the bases' identities are needed, and each is paired by position
    // with the given patch.
    for (const Bytes& base : request.bases) identities.push_back(payload::IdentityOf(base));
    return payload::PatchSet::Write(payload::IdentityOf(request.build), identities, request.patches);
}

}  // namespace

PackedBuild PackBuild(const Bytes& build, const ProgressFn& progress) {
    const auto record = MakeChecksumRecord(build.data(), build.size());
    return {PackContainer(build.data(), build.size(), progress), Bytes(record.begin(), record.end())};
}

MadeSetup MakeSetupExe(SetupRequest request, const SetupSteps& steps) {
    const Bytes& build = request.build;
    const bool patches = !request.bases.empty();
    // A full SETUP.exe, or a patch one with `full`, carries the container.
    const bool whole = !patches || request.full;
    PackedBuild packed;
    if (whole) {
        packed = PackBuild(build, steps.packing);
        StepDone(steps);
    } else {
        // A patch-only SETUP.exe still needs the build's integrity record, so it is made here
        // without packing.
        const auto record = MakeChecksumRecord(build.data(), build.size());
        packed.record.assign(record.begin(), record.end());
    }
    // The container is empty when it is not carried, which makes containerSize 0.
    const Bytes& container = packed.container;
    const Bytes set = patches ? PatchSetOf(request, steps) : Bytes();
    if (patches) StepDone(steps);
    MadeSetup made;
    made.containerSize = container.size();
    made.patchSetSize = set.size();
    try {
        // A null container tells the patch image that it carries no whole build.
        made.image = patches ? MakePatchSetupImage(request.stub, set, packed.record, whole ? &container : nullptr,
                                                   request.banner)
                             : MakeSetupImage(request.stub, container, packed.record, request.banner);
    } catch (const Exception& e) {
        // Only a failure to make the image is rethrown as StubFailure, with the same message; the
        // encoders' exceptions from above propagate unchanged.
        throw StubFailure(e.Message());
    }
    return made;
}

}  // namespace publish
