// setup's one line of summary: the SETUP.exe made and its size, and the
// game build it carries, in the publisher's terms: packed whole, or as
// patches from earlier builds (and with --full packed whole too).
#pragma once

#include <cstddef>
#include <string>

#include "build_digest.h"

namespace packer {

struct SetupMade {
    std::string out, payload;       // the paths given
    std::size_t imageSize = 0;      // the SETUP.exe's
    publish::BuildDigest build;     // the game build's
    std::size_t bases = 0;          // earlier builds patched from; 0: none
    std::size_t patchSetSize = 0;   // with bases
    std::size_t containerSize = 0;  // 0: no whole build carried
};

std::string SetupSummary(const SetupMade& made);

}  // namespace packer
