// The one recipe for a SETUP.exe: a request (the stub, the new build, the
// earlier builds, the banner, whether the whole build goes along) in, the
// finished SETUP.exe's bytes out. A full SETUP.exe carries the build packed
// into its container; a patch SETUP.exe carries a patch from each earlier
// build (and with `full` the container too); both carry the build's
// integrity record and, when given, the banner. The packer's setup command
// and the tests make every SETUP.exe through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "encoder.h"
#include "exceptions.h"
#include "patch_set_making.h"

namespace publish {

using Bytes = std::vector<std::uint8_t>;

struct SetupRequest {
    const Bytes& stub;   // a SETUP stub's image
    const Bytes& build;  // the new game build
    // The earlier builds a patch SETUP.exe patches from (none: a full
    // SETUP.exe). Handed over: each is freed once its patch is made.
    std::vector<Bytes> bases;
    const Bytes* banner = nullptr;  // the BANNER resource's bytes; null: the built-in lines
    bool full = false;              // with bases: the whole build too, for any other file
    // The bases' patches when made already, in their order (tests whose
    // builds are too large for the encoder's exact search); empty: made here.
    std::vector<Bytes> patches;
};

// What the recipe reports as it goes: the packing's and each patch's
// progress, and the end of each of the two.
struct SetupSteps {
    ProgressFn packing;
    BaseProgressFn patching;
    std::function<void()> stepDone;
};

struct MadeSetup {
    Bytes image;                    // the SETUP.exe
    std::size_t containerSize = 0;  // 0 when it carries no container
    std::size_t patchSetSize = 0;   // 0 when it carries no patches
};

// A build packed: its container and its integrity record, as `pack` writes
// them and a SETUP.exe carries them.
struct PackedBuild {
    Bytes container;
    Bytes record;
};
PackedBuild PackBuild(const Bytes& build, const ProgressFn& progress = {});

// A failure of the stub to take the payload (pe's texts): the packer names
// the stub's file for it, and the build's for any other failure.
class StubFailure : public Exception {
    using Exception::Exception;
};

// Throws the encoders' exceptions for a build they cannot take, and
// StubFailure when the stub is no SETUP stub or cannot take the payload.
MadeSetup MakeSetupExe(SetupRequest request, const SetupSteps& steps = {});

}  // namespace publish
