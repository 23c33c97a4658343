// Making, checking and applying a patch SETUP.exe's patch set.
#include "patch_payload.h"

#include <algorithm>

#include "build_identity.h"
#include "carried_build.h"
#include "digest_text.h"
#include "patch_encode.h"
#include "payload_fault.h"

using payload::IdentityOf;

// Copies digest.size() bytes of the identity's sha256 into a Sha256Digest and prints them as hex.
std::string HexOf(const payload::BuildIdentity& identity) {
    Sha256Digest digest;
    std::copy(identity.sha256, identity.sha256 + digest.size(), digest.begin());
    return HexDigest(digest);
}

// Patch i turns bases[i] into fresh, and identities[i] is that base's identity, so both lists keep
// the order of `bases`.
ByteVector MakePatchSet(const ByteVector& fresh, const std::vector<ByteVector>& bases, const BaseProgressFn& progress) {
    std::vector<payload::BuildIdentity> identities;
    std::vector<ByteVector> patches;
    for (std::size_t i = 0; i < bases.size(); ++i) {
        const ByteVector& old = bases[i];
        identities.push_back(IdentityOf(old));
        PatchOptions options;
        // The index is captured by value, so each callback reports the base it belongs to. When no
        // progress is given, the options keep their own.
        if (progress) options.progress = [&progress, i](PatchStep step, double done) { progress(i, step, done); };
        patches.push_back(EncodePatch(old.data(), old.size(), fresh.data(), fresh.size(), options));
    }
    return payload::PatchSet::Write(IdentityOf(fresh), identities, patches);
}

payload::PatchSet ReadCarriedPatchSet(const SetupContents& contents) {
    payload::PatchSet set;
    // Reading comes first. Its fault throws at once, so the check against the record runs only on
    // a set that was read.
    RequireIntactPayload(payload::ReadCarriedPatchSet(PatchSetOf(contents), set));
    RequireIntactPayload(payload::CheckPatchSet(set, RecordOf(contents)));
    return set;
}

int BaseIndex(const payload::PatchSet& set, const ByteVector& old) {
    const std::size_t base = payload::FindBase(set, IdentityOf(old));
    // The payload's kNoBase becomes -1 for callers.
    return base == payload::kNoBase ? -1 : int(base);
}

ByteVector RebuildFromBase(const payload::PatchSet& set, const SetupContents& contents, std::size_t index,
                           const ByteVector& old) {
    // `fresh` is sized to the set's target. The rebuild gets a copy, so the caller's `old` stays
    // unchanged whatever happens to those bytes.
    ByteVector fresh(set.target.size), copy = old;
    const auto record = payload::ChecksumRecord::Read(contents.checksumRecord.data());
    payload::PayloadResult result = payload::CheckBasePatch(set, index, record);
    // The rebuild runs only when the base's patch checks out. Otherwise the check's result is what
    // is judged below.
    if (result == payload::PayloadResult::kIntact)
        result = payload::RebuildFromBase(set, index, copy.data(), copy.size(), fresh.data(), record);
    // The verdict carries the index, so a fault message names the base by number.
    RequireIntactPayload({result, index});
    return fresh;
}
