// Wording setup's summary.
#include "setup_summary.h"

#include "digest_text.h"
#include "message_format.h"
#include "messages.h"

namespace packer {

// Three wordings: with no bases, only the whole build is described and containerSize is used. With
// bases and containerSize 0, the patches are described alone. With both, as with --full, the
// summary adds the container's size after the patch set.
std::string SetupSummary(const SetupMade& made) {
    namespace m = packer_msg;
    const std::string size = Grouped(made.imageSize), built = Grouped(made.build.size), crc = CrcText(made.build.crc32),
                      sha256 = HexDigest(made.build.sha256), container = Grouped(made.containerSize);
    if (made.bases == 0)
        return FormatText(m::kSetupSummary, made.out, size, made.payload, built, crc, sha256, container);
    // Counted is given both a singular and a plural wording for the number of earlier builds.
    const std::string bases = Counted(made.bases, m::kEarlierBuild, m::kEarlierBuilds),
                      patches = Grouped(made.patchSetSize);
    if (made.containerSize == 0)
        return FormatText(m::kPatchSetupSummary, made.out, size, made.payload, built, crc, sha256, bases, patches);
    return FormatText(m::kPatchSetupSummaryWhole, made.out, size, made.payload, built, crc, sha256, bases, patches,
                      container);
}

}  // namespace packer
