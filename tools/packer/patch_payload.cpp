// Making, checking and applying a patch SETUP.exe's patch set.
#include "patch_payload.h"

#include <algorithm>

#include "crc32.h"
#include "digest_text.h"
#include "exceptions.h"
#include "message_format.h"
#include "messages.h"
#include "patch_decode.h"
#include "patch_encode.h"
#include "payload_checksum.h"

namespace {

[[noreturn]] void Damaged(const std::string& why) { throw Exception(FormatText(packer_msg::kPayloadDamaged, {why})); }

Sha256Digest DigestAt(const std::uint8_t* sha256) {
    Sha256Digest digest;
    std::copy(sha256, sha256 + digest.size(), digest.begin());
    return digest;
}

}  // namespace

payload::BuildIdentity IdentityOf(const ByteVector& build) {
    payload::BuildIdentity identity;
    identity.size = std::uint32_t(build.size());
    Sha256(build.data(), build.size(), identity.sha256);
    return identity;
}

std::string HexOf(const payload::BuildIdentity& identity) { return HexDigest(DigestAt(identity.sha256)); }

ByteVector MakePatchSet(const ByteVector& fresh, const std::vector<ByteVector>& bases, const BaseProgressFn& progress) {
    std::vector<payload::BuildIdentity> identities;
    std::vector<ByteVector> patches;
    for (std::size_t i = 0; i < bases.size(); ++i) {
        const ByteVector& old = bases[i];
        identities.push_back(IdentityOf(old));
        PatchOptions options;
        if (progress) options.progress = [&progress, i](PatchStep step, double done) { progress(i, step, done); };
        patches.push_back(EncodePatch(old.data(), old.size(), fresh.data(), fresh.size(), options));
    }
    return payload::PatchSet::Write(IdentityOf(fresh), identities, patches);
}

payload::PatchSet ReadCarriedPatchSet(const SetupContents& contents) {
    payload::PatchSet set;
    if (!payload::PatchSet::Read(contents.patchSet.data(), contents.patchSet.size(), set))
        Damaged(packer_msg::kPatchSetMalformed);
    for (std::size_t i = 0; i < set.bases.size(); ++i) {
        std::uint32_t oldSize = 0, newSize = 0;
        const payload::PatchSetBase& base = set.bases[i];
        if (!ReadPatchSizes(base.patch, base.patchSize, oldSize, newSize) || oldSize != base.identity.size ||
            newSize != set.target.size)
            Damaged(FormatText(packer_msg::kPatchDamaged, {std::to_string(i + 1)}));
        if (base.patchSha256 && Sha256Of(base.patch, base.patchSize) != DigestAt(base.patchSha256))
            Damaged(FormatText(packer_msg::kPatchDigestMismatch, {std::to_string(i + 1)}));
    }
    if (contents.checksumRecord.size() != std::size_t(payload::kChecksumRecordSize)) Damaged(packer_msg::kRecordSize);
    const auto record = payload::ChecksumRecord::Read(contents.checksumRecord.data());
    if (record.decodedLength < 0 || std::uint32_t(record.decodedLength) != set.target.size)
        Damaged(packer_msg::kRecordOfOther);
    return set;
}

int BaseIndex(const payload::PatchSet& set, const ByteVector& old) {
    const payload::BuildIdentity identity = IdentityOf(old);
    for (std::size_t i = 0; i < set.bases.size(); ++i)
        if (set.bases[i].identity == identity) return int(i);
    return -1;
}

ByteVector RebuildFromBase(const payload::PatchSet& set, const SetupContents& contents, std::size_t index,
                           const ByteVector& old) {
    const payload::PatchSetBase& base = set.bases[index];
    ByteVector fresh(set.target.size);
    const auto record = payload::ChecksumRecord::Read(contents.checksumRecord.data());
    if (!ApplyPatch(old.data(), old.size(), base.patch, base.patchSize, fresh.data(), fresh.size()) ||
        !(IdentityOf(fresh) == set.target))
        Damaged(FormatText(packer_msg::kPatchDamaged, {std::to_string(index + 1)}));
    if (Crc32(fresh.data(), fresh.size(), 0) != record.crc32) Damaged(packer_msg::kRecordOfOther);
    return fresh;
}
