// What the packer reads of a payload beyond what SETUP.exe reads for one
// player: a container's header and a container held in memory, and a patch
// set's patches and record without any base.
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "decoder.h"
#include "patch_decode.h"
#include "payload_format.h"
#include "payload_model.h"

namespace payload {

PayloadResult CheckContainerHeader(const std::uint8_t* container, std::size_t size) {
    if (size < std::size_t(kHeaderSize)) return PayloadResult::kNotContainer;
    const std::int32_t n = Header::Read(container).tokenStreamLength;
    if (n < 0) return PayloadResult::kNotContainer;
    if (size - kHeaderSize < std::size_t(n)) return PayloadResult::kContainerShort;
    return PayloadResult::kIntact;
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

}  // namespace payload
