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

// A build's size and SHA-256, as the patch set names builds.
payload::BuildIdentity IdentityOf(const ByteVector& build);
std::string HexOf(const payload::BuildIdentity& identity);

// Told, now and then, the index of the base being patched from, the step
// of making its patch and the share of that step done (PatchOptions).
using BaseProgressFn = std::function<void(std::size_t base, PatchStep step, double done)>;

// The set of patches turning each of `bases` into `fresh`, in their order.
// Every build is at most patchfmt::kMaxSize bytes (the caller checks).
ByteVector MakePatchSet(const ByteVector& fresh, const std::vector<ByteVector>& bases,
                        const BaseProgressFn& progress = {});

// The patch set a patch SETUP.exe carries, its patch pointers into
// contents.patchSet. Throws Exception ("carries a damaged payload: ...")
// when the set is malformed, a patch's header names other sizes than its
// base's and the new build's, a patch does not match the SHA-256 the set
// records of it (version 2), or the integrity record's length is not the
// new build's.
payload::PatchSet ReadCarriedPatchSet(const SetupContents& contents);

// The index of `old` among the set's bases, or -1.
int BaseIndex(const payload::PatchSet& set, const ByteVector& old);

// The new build rebuilt from the set's base `index` (bytes `old`), checked
// against the set's identity of it and the integrity record. Throws
// Exception ("carries a damaged payload: ...") when it does not hold.
ByteVector RebuildFromBase(const payload::PatchSet& set, const SetupContents& contents, std::size_t index,
                           const ByteVector& old);
