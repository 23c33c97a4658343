// Judging a SETUP.exe's payload as SETUP.exe does: the checks it has always
// made, in its order. What only the packer reads (a container's header, a
// container in memory, the patch set without a base) is in
// payload_inspection.cpp, which SETUP.exe does not link.
#include "payload_model.h"

#include "build_identity.h"
#include "crc32.h"
#include "decoder.h"
#include "patch_decode.h"

namespace payload {

PayloadResult Checked(DecodeResult decoded, const TCountingStream& counted,
                      const std::optional<ChecksumRecord>& record) {
    // Any decoder outcome but kDecoded is malformed, whatever the record says.
    if (decoded != DecodeResult::kDecoded) return PayloadResult::kContainerMalformed;
    // Without a record, a decoding that completed is intact with no length or CRC check.
    if (record && !counted.Matches(*record)) return PayloadResult::kRecordMismatch;
    return PayloadResult::kIntact;
}

PayloadResult ReadCarriedRecord(const CarriedBytes& carried, std::optional<ChecksumRecord>& record) {
    // Cleared first, so a kRecordSize return or an absent record never leaves a record from an
    // earlier call.
    record.reset();
    // No EXESUM is not a fault here: Checked then skips the comparison, while CheckBasePatch
    // treats nullopt as kRecordOfOther.
    if (!carried.carried) return PayloadResult::kIntact;
    if (carried.size != std::size_t(kChecksumRecordSize)) return PayloadResult::kRecordSize;
    record = ChecksumRecord::Read(carried.bytes);
    return PayloadResult::kIntact;
}

PayloadResult DecodeAgainstRecord(TStream& source, TCountingStream& counted,
                                  const std::optional<ChecksumRecord>& record) {
    // DecodePayload returns before Checked reads counted, so the length and CRC cover every byte
    // written.
    return Checked(DecodePayload(source, counted), counted, record);
}

PayloadResult ReadCarriedPatchSet(const CarriedBytes& carried, PatchSet& set) {
    if (!carried.carried || !PatchSet::Read(carried.bytes, carried.size, set)) return PayloadResult::kPatchSetMalformed;
    return PayloadResult::kIntact;
}

std::size_t FindBase(const PatchSet& set, const BuildIdentity& installed) {
    // The first match wins, so for repeated identities the lowest index is returned.
    for (std::size_t i = 0; i < set.bases.size(); ++i)
        if (set.bases[i].identity == installed) return i;
    return kNoBase;
}

PayloadResult CheckBasePatch(const PatchSet& set, std::size_t index, const std::optional<ChecksumRecord>& record) {
    const PatchSetBase& base = set.bases[index];
    std::uint32_t headerOld = 0, headerNew = 0;
    // The header's sizes are checked against both identities before a caller sizes any buffer from
    // set.target.size.
    if (!ReadPatchSizes(base.patch, base.patchSize, headerOld, headerNew) || headerOld != base.identity.size ||
        headerNew != set.target.size)
        return PayloadResult::kPatchDamaged;
    if (!record || record->decodedLength < 0 || std::uint64_t(record->decodedLength) != set.target.size)
        return PayloadResult::kRecordOfOther;
    return PayloadResult::kIntact;
}

PayloadResult RebuildFromBase(const PatchSet& set, std::size_t index, std::uint8_t* old, std::size_t oldSize,
                              std::uint8_t* fresh, const ChecksumRecord& record) {
    const PatchSetBase& base = set.bases[index];
    const std::uint32_t newSize = set.target.size;
    // A patch that applies but yields a build of another SHA-256 or size is kPatchDamaged, ahead
    // of the record check.
    if (!ApplyPatchInPlace(old, oldSize, base.patch, base.patchSize, fresh, newSize) ||
        !(IdentityOf(fresh, newSize) == set.target))
        return PayloadResult::kPatchDamaged;
    // The record is checked only after the identity matched, so kRecordOfOther means EXESUM
    // describes some other build.
    if (record.decodedLength < 0 || std::uint64_t(record.decodedLength) != newSize ||
        Crc32(fresh, newSize) != record.crc32)
        return PayloadResult::kRecordOfOther;
    return PayloadResult::kIntact;
}

}  // namespace payload
