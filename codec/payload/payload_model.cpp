// Judging a SETUP.exe's payload. The checks are those SETUP.exe has always
// made, in its order; the packer's reading adds only those that need no
// installed build (CheckPatchSet).
#include "payload_model.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "build_identity.h"
#include "crc32.h"
#include "decoder.h"
#include "patch_decode.h"
#include "payload_format.h"

namespace payload {

namespace {

PayloadResult Checked(DecodeResult decoded, const TCountingStream& counted,
                      const std::optional<ChecksumRecord>& record) {
    if (decoded != DecodeResult::kDecoded) return PayloadResult::kContainerMalformed;
    if (record && !counted.Matches(*record)) return PayloadResult::kRecordMismatch;
    return PayloadResult::kIntact;
}

}  // namespace

PayloadResult ReadCarriedRecord(const CarriedBytes& carried, std::optional<ChecksumRecord>& record) {
    record.reset();
    if (!carried.carried) return PayloadResult::kIntact;
    if (carried.size != std::size_t(kChecksumRecordSize)) return PayloadResult::kRecordSize;
    record = ChecksumRecord::Read(carried.bytes);
    return PayloadResult::kIntact;
}

PayloadResult CheckContainerHeader(const std::uint8_t* container, std::size_t size) {
    if (size < std::size_t(kHeaderSize)) return PayloadResult::kNotContainer;
    const std::int32_t n = Header::Read(container).tokenStreamLength;
    if (n < 0) return PayloadResult::kNotContainer;
    if (size - kHeaderSize < std::size_t(n)) return PayloadResult::kContainerShort;
    return PayloadResult::kIntact;
}

PayloadResult DecodeAgainstRecord(TStream& source, TCountingStream& counted,
                                  const std::optional<ChecksumRecord>& record) {
    return Checked(DecodePayload(source, counted), counted, record);
}

PayloadResult DecodeHeldContainer(const std::uint8_t* container, std::size_t size, TCountingStream& counted,
                                  const std::optional<ChecksumRecord>& record) {
    if (const PayloadResult header = CheckContainerHeader(container, size); header != PayloadResult::kIntact)
        return header;
    if (size > std::size_t(INT_MAX)) return PayloadResult::kContainerMalformed;
    // The decoder reads a little past the container; those bytes are zeros.
    std::unique_ptr<std::uint8_t[]> input(new std::uint8_t[size + kSpareInputBytes]());
    std::copy(container, container + size, input.get());
    return Checked(DecodePayloadFromMemory(input.get(), size, counted), counted, record);
}

PayloadResult ReadCarriedPatchSet(const CarriedBytes& carried, PatchSet& set) {
    if (!carried.carried || !PatchSet::Read(carried.bytes, carried.size, set)) return PayloadResult::kPatchSetMalformed;
    return PayloadResult::kIntact;
}

PayloadVerdict CheckPatchSet(const PatchSet& set, const CarriedBytes& carried) {
    for (std::size_t i = 0; i < set.bases.size(); ++i) {
        const PatchSetBase& base = set.bases[i];
        std::uint32_t oldSize = 0, newSize = 0;
        if (!ReadPatchSizes(base.patch, base.patchSize, oldSize, newSize) || oldSize != base.identity.size ||
            newSize != set.target.size)
            return {PayloadResult::kPatchDamaged, i};
        if (base.patchSha256) {
            std::uint8_t digest[kSha256Size];
            Sha256(base.patch, base.patchSize, digest);
            if (std::memcmp(digest, base.patchSha256, kSha256Size) != 0)
                return {PayloadResult::kPatchDigestMismatch, i};
        }
    }
    std::optional<ChecksumRecord> record;
    if (!carried.carried || ReadCarriedRecord(carried, record) != PayloadResult::kIntact)
        return {PayloadResult::kRecordSize, 0};
    if (record->decodedLength < 0 || std::uint32_t(record->decodedLength) != set.target.size)
        return {PayloadResult::kRecordOfOther, 0};
    return {};
}

std::size_t FindBase(const PatchSet& set, const BuildIdentity& installed) {
    for (std::size_t i = 0; i < set.bases.size(); ++i)
        if (set.bases[i].identity == installed) return i;
    return kNoBase;
}

PayloadResult CheckBasePatch(const PatchSet& set, std::size_t index, const std::optional<ChecksumRecord>& record) {
    const PatchSetBase& base = set.bases[index];
    std::uint32_t headerOld = 0, headerNew = 0;
    if (!ReadPatchSizes(base.patch, base.patchSize, headerOld, headerNew) || headerOld != base.identity.size ||
        headerNew != set.target.size)
        return PayloadResult::kPatchDamaged;
    if (!record || record->decodedLength < 0 || std::uint64_t(record->decodedLength) != set.target.size)
        return PayloadResult::kRecordOfOther;
    return PayloadResult::kIntact;
}

PayloadResult RebuildFromBase(const PatchSet& set, std::size_t index, std::uint8_t* old, std::size_t oldSize,
                              bool inPlace, std::uint8_t* fresh, const ChecksumRecord& record) {
    const PatchSetBase& base = set.bases[index];
    const std::uint32_t newSize = set.target.size;
    const bool applied = inPlace ? ApplyPatchInPlace(old, oldSize, base.patch, base.patchSize, fresh, newSize)
                                 : ApplyPatch(old, oldSize, base.patch, base.patchSize, fresh, newSize);
    if (!applied || !(IdentityOf(fresh, newSize) == set.target)) return PayloadResult::kPatchDamaged;
    if (record.decodedLength < 0 || std::uint64_t(record.decodedLength) != newSize ||
        Crc32(fresh, newSize) != record.crc32)
        return PayloadResult::kRecordOfOther;
    return PayloadResult::kIntact;
}

}  // namespace payload
