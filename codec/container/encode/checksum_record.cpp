// Builds the 8-byte integrity record for packed input.
#include "encoder.h"

#include "crc32.h"

std::array<std::uint8_t, payload::kChecksumRecordSize> MakeChecksumRecord(const std::uint8_t* data, std::size_t size) {
    RequirePackableSize(size);
    std::array<std::uint8_t, payload::kChecksumRecordSize> record{};
    payload::ChecksumRecord{std::int32_t(size), Crc32(data, size)}.Write(record.data());
    return record;
}
