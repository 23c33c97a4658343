// The patch SETUP.exe's payload as the packer makes and reads it: the patch
// set turning each earlier build into the new one, read back with every
// field checked against the set and the integrity record, and applied to an
// earlier build to rebuild the new one.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "file_system.h"
#include "patch_encode.h"
#include "patch_set.h"
#include "setup_contents.h"

// The SHA-256 of a build's identity as the packer prints it.
std::string HexOf(const payload::BuildIdentity& identity);

// Told, now and then, the index of the base being patched from, the step
// of making its patch and the share of that step done (PatchOptions).
using BaseProgressFn = std::function<void(std::size_t base, PatchStep step, double done)>;

// The set of patches turning each of `bases` into `fresh`, in their order.
// Every build is at most patchfmt::kMaxSize bytes (the caller checks).
ByteVector MakePatchSet(const ByteVector& fresh, const std::vector<ByteVector>& bases,
                        const BaseProgressFn& progress = {});

// The patch set a patch SETUP.exe carries, its patch pointers into
// contents.patchSet, judged by the payload's model without a base
// (payload::CheckPatchSet). Throws Exception ("carries a damaged payload:
// ...") for any fault it finds.
payload::PatchSet ReadCarriedPatchSet(const SetupContents& contents);

// The index of `old` among the set's bases, or -1.
int BaseIndex(const payload::PatchSet& set, const ByteVector& old);

// The new build rebuilt from the set's base `index` (bytes `old`) and
// checked by the payload's model (payload::RebuildFromBase). Throws
// Exception ("carries a damaged payload: ...") when it does not hold.
ByteVector RebuildFromBase(const payload::PatchSet& set, const SetupContents& contents, std::size_t index,
                           const ByteVector& old);
