// Checking, naming and applying a patch SETUP.exe's patch set.
#include "carried_patch_set.h"

#include "build_identity.h"
#include "carried_build.h"
#include "payload_model.h"

namespace publish {

using payload::PayloadResult;

payload::PayloadVerdict ReadCarriedPatchSet(const SetupContents& contents, payload::PatchSet& set) {
    // A read fault is returned with index 0.
    if (const PayloadResult read = payload::ReadCarriedPatchSet(PatchSetOf(contents), set);
        read != PayloadResult::kIntact)
        return {read, 0};
    // Only a set that reads cleanly is judged against the integrity record.
    return payload::CheckPatchSet(set, RecordOf(contents));
}

PayloadResult PatchTarget(const SetupContents& contents, const payload::PatchSet& set, TStream& decoded,
                          BuildDigest& target) {
    const auto record = payload::ChecksumRecord::Read(contents.checksumRecord.data());
    // The size and hash come from the set's target identity, and the CRC-32 comes from the record.
    target = {set.target.size, record.crc32, Sha256Of(set.target)};
    // Without a carried container, the target is just what the set and the record name, and
    // nothing is decoded.
    if (!contents.hasContainer) return PayloadResult::kIntact;
    BuildDigest carried;
    if (const PayloadResult result = DecodeCarried(contents, decoded, carried); result != PayloadResult::kIntact)
        return result;
    // The carried build must match the target by size and SHA-256; SameBuild does not compare the
    // CRC-32.
    return carried.SameBuild(target) ? PayloadResult::kIntact : PayloadResult::kPatchWrongBuild;
}

int BaseIndex(const payload::PatchSet& set, const std::vector<std::uint8_t>& old) {
    const std::size_t base = payload::FindBase(set, payload::IdentityOf(old));
    // kNoBase becomes -1; any other value is returned as the index.
    return base == payload::kNoBase ? -1 : int(base);
}

payload::PayloadVerdict RebuildFromBase(const payload::PatchSet& set, const SetupContents& contents, std::size_t index,
                                        const std::vector<std::uint8_t>& old, std::vector<std::uint8_t>& fresh) {
    // `fresh` is preset to the target's size, zero-filled, and the model writes the rebuilt bytes
    // into it.
    fresh.assign(set.target.size, 0);
    // The model works on a copy, so `old` is left as it was.
    std::vector<std::uint8_t> copy = old;
    const auto record = payload::ChecksumRecord::Read(contents.checksumRecord.data());
    // The rebuild runs only when the base's patch checks intact; otherwise that fault is returned
    // with `index`.
    PayloadResult result = payload::CheckBasePatch(set, index, record);
    if (result == PayloadResult::kIntact)
        result = payload::RebuildFromBase(set, index, copy.data(), copy.size(), fresh.data(), record);
    return {result, index};
}

}  // namespace publish
