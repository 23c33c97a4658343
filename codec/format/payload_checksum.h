// The integrity record carried beside the container as a second raw-data
// resource: 8 bytes, the decoded length and the CRC-32 of the decoded bytes,
// both little-endian. The container itself stays exactly as its format says.
#pragma once

#include <cstdint>

#include "payload_format.h"

namespace payload {

// The raw-data resources of SETUP.exe: the container, and its integrity
// record under the container's name with "SUM" added.
inline constexpr const char* kPayloadResource = "EXE";
inline constexpr const char* kChecksumResourceSuffix = "SUM";
inline constexpr const char* kChecksumResource = "EXESUM";
inline constexpr int kChecksumRecordSize = 8;
// An update's own banner lines, in place of the built-in ones
// (banner_format.h). Optional: without it the banner is the built-in one.
inline constexpr const char* kBannerResource = "BANNER";

// The record's one reader and writer.
struct ChecksumRecord {
    std::int32_t decodedLength = 0;
    std::uint32_t crc32 = 0;

    static ChecksumRecord Read(const std::uint8_t* bytes) {
        return {LoadLE32(bytes), static_cast<std::uint32_t>(LoadLE32(bytes + 4))};
    }

    void Write(std::uint8_t* bytes) const {
        StoreLE32(bytes, decodedLength);
        StoreLE32(bytes + 4, static_cast<std::int32_t>(crc32));
    }
};

}  // namespace payload
