// The patch set a patch SETUP.exe carries, as the packer reads it back: each
// field checked against the set and the integrity record by the payload's
// model, the new build it names, and that build rebuilt from an earlier
// one. Each returns the model's verdict; none raises for a fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "build_digest.h"
#include "patch_set.h"
#include "payload_result.h"
#include "setup_contents.h"

class TStream;

namespace publish {

// The patch set into `set`, its patch pointers into contents.patchSet,
// judged without a base (payload::CheckPatchSet).
payload::PayloadVerdict ReadCarriedPatchSet(const SetupContents& contents, payload::PatchSet& set);

// The new build the set and the integrity record name, into `target`; when
// the whole build is carried too, it is decoded into `decoded` and must be
// that build (kPatchWrongBuild), besides DecodeCarried's faults.
payload::PayloadResult PatchTarget(const SetupContents& contents, const payload::PatchSet& set, TStream& decoded,
                                   BuildDigest& target);

// The index of `old` among the set's bases, or -1.
int BaseIndex(const payload::PatchSet& set, const std::vector<std::uint8_t>& old);

// The new build rebuilt into `fresh` from the set's base `index` (bytes
// `old`) and checked by the payload's model (payload::RebuildFromBase).
payload::PayloadVerdict RebuildFromBase(const payload::PatchSet& set, const SetupContents& contents, std::size_t index,
                                        const std::vector<std::uint8_t>& old, std::vector<std::uint8_t>& fresh);

}  // namespace publish
