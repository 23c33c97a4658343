// The payload a SETUP.exe carries, judged: the integrity record (EXESUM),
// the container (EXE) decoded against it, and the patch set (EXEPATCH) with
// its patches, checked and applied. The updater's engine and the packer
// both judge by these functions, so SETUP.exe and the packer's verify reach
// the same verdict on the same bytes. Each returns a result
// (payload_result.h) and never raises for a fault of the payload; a stream
// that fails (a full disk) raises its own error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "counting_stream.h"
#include "decoder.h"
#include "patch_set.h"
#include "payload_checksum.h"
#include "payload_result.h"

class TStream;

namespace payload {

// One resource as carried: its bytes, or `carried` false when there is none.
struct CarriedBytes {
    bool carried = false;
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
};

// The integrity record into `record`: none carried (nullopt), or 8 bytes;
// other bytes are kRecordSize.
PayloadResult ReadCarriedRecord(const CarriedBytes& carried, std::optional<ChecksumRecord>& record);

// The container's header, what the decoder requires of it and nothing
// more: kNotContainer or kContainerShort.
PayloadResult CheckContainerHeader(const std::uint8_t* container, std::size_t size);

// Decodes the container from `source` through `counted` (which hands the
// bytes on to where they go) and checks them against `record` when one is
// given: kContainerMalformed, kRecordMismatch. A source shorter than its
// header claims raises the stream's EReadError.
PayloadResult DecodeAgainstRecord(TStream& source, TCountingStream& counted,
                                  const std::optional<ChecksumRecord>& record);
// How a decoding through `counted` ended, judged against `record`.
PayloadResult Checked(DecodeResult decoded, const TCountingStream& counted,
                      const std::optional<ChecksumRecord>& record);
// The same for a container in memory (copied once, for the decoder's
// spare bytes), its header checked first (CheckContainerHeader).
PayloadResult DecodeHeldContainer(const std::uint8_t* container, std::size_t size, TCountingStream& counted,
                                  const std::optional<ChecksumRecord>& record);

// The patch set's structure: kPatchSetMalformed.
PayloadResult ReadCarriedPatchSet(const CarriedBytes& carried, PatchSet& set);

// Everything of a read set that holds without any base, in this order:
// each patch's header names its base's size and the new build's
// (kPatchDamaged), each version 2 patch matches its SHA-256
// (kPatchDigestMismatch), the record is one (kRecordSize) and gives the new
// build's length (kRecordOfOther).
PayloadVerdict CheckPatchSet(const PatchSet& set, const CarriedBytes& record);

// The base whose identity is `installed`, or kNoBase.
inline constexpr std::size_t kNoBase = std::size_t(-1);
std::size_t FindBase(const PatchSet& set, const BuildIdentity& installed);

// Before the new build's size decides any memory: the base's patch header,
// the set and the record must all give it, and the header must be for
// this base (kPatchDamaged; kRecordOfOther for a record of another length,
// or none).
PayloadResult CheckBasePatch(const PatchSet& set, std::size_t base, const std::optional<ChecksumRecord>& record);

// Rebuilds the new build into fresh[0, set.target.size) from the base's
// bytes old[0, oldSize) (rewritten in place: they have no meaning after) and
// checks it:
// the patch applies and gives the set's new build (kPatchDamaged), which is
// what the record says (kRecordOfOther). Call after CheckBasePatch.
PayloadResult RebuildFromBase(const PatchSet& set, std::size_t base, std::uint8_t* old, std::size_t oldSize,
                              std::uint8_t* fresh, const ChecksumRecord& record);

}  // namespace payload
