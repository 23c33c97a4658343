// Builds the 8-byte integrity record for packed input.
#include "tools/packer/checksum_record.h"

#include "engine/crc32.h"
#include "tools/packer/optimal_parse.h"

// RequirePackableSize runs first, before anything is built. The size is then stored as a signed
// 32-bit value, together with the CRC-32 of the bytes, into a zero-filled record.
std::array<std::uint8_t, payload::kChecksumRecordSize> MakeChecksumRecord(const std::uint8_t* data,
                                                                          std::size_t size) {
    RequirePackableSize(size);
    std::array<std::uint8_t, payload::kChecksumRecordSize> record{};
    payload::ChecksumRecord{std::int32_t(size), Crc32(data, size)}.Write(record.data());
    return record;
}
