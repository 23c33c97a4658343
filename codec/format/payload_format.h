// The payload container: a 16-byte header followed by a token stream of
// flag bytes and four token forms. The one description of the format, shared
// by the decoder, the packer and the tests: its constants, the header's
// reader and writer, and the encoders of the coded tokens.
//
//   offset 0  2 bytes  signature (not examined by the decoder)
//   offset 2  2 bytes  unused
//   offset 4  int32    N, token-stream length
//   offset 8  int32    L, decoded length
//   offset 12 4 bytes  zero
//
// Each group is one flag byte (bit 7 first) and up to eight tokens. A flag
// bit of 0 is one literal byte; a 1 is a coded token whose first byte e says:
//   e < 0x80, e & 3 == 3   literal run of ((e >> 2) & 31) + 9 bytes (9..40)
//   e < 0x80, otherwise    short match, distance (e >> 2) + 1 (1..32),
//                          count (e & 3) + 2 (2..4)
//   0x80..0xBF, f          near match, distance ((e & 0x3F) << 4 | f >> 4) + 1
//                          (1..1024), count (f & 15) + 3 (3..18)
//   0xC0..0xFF, f, g       far match, distance ((e & 0x3F) << 8 | f) + 1
//                          (1..16384), count g + 3, or 1024 (g 254), 4096 (g 255)
#pragma once

#include <cstdint>

#include "byte_order.h"

namespace payload {

// The header.
inline constexpr int kHeaderSize = 16;
inline constexpr int kTokenStreamLengthAt = 4;
inline constexpr int kDecodedLengthAt = 8;
inline constexpr std::uint8_t kSignature[2] = {'O', 'V'};
// The most bytes a container holds: its header's lengths are signed 32-bit.
inline constexpr std::int32_t kMaxDecodedLength = INT32_MAX;

// The token forms.
inline constexpr int kGroupTokens = 8;
inline constexpr int kLiteralRunMin = 9, kLiteralRunMax = 40;
inline constexpr int kShortMaxDistance = 32, kShortMinCount = 2, kShortMaxCount = 4;
inline constexpr int kNearMaxDistance = 1024, kNearMinCount = 3, kNearMaxCount = 18;
inline constexpr int kFarMaxDistance = 16384, kFarMinCount = 3, kFarMaxPlainCount = 256;
inline constexpr int kFarCount254 = 1024, kFarCount255 = 4096;  // the counts of g = 254 and 255
inline constexpr int kMaxTokenOutput = kFarCount255;
inline constexpr int kMaxTokenInput = 1 + kLiteralRunMax;

// A coded token's bytes e, f, g, field by field.
inline constexpr unsigned kNearFirstByte = 0x80;  // e of a near match: 0x80..0xBF
inline constexpr unsigned kFarFirstByte = 0xC0;   // e of a far match: 0xC0..0xFF
inline constexpr int kShortCountBits = 2;         // below 0x80, e's low bits: a short count less 2
inline constexpr unsigned kShortCountMask = (1u << kShortCountBits) - 1;
inline constexpr unsigned kLiteralRunTag = kShortCountMask;  // ... or, all ones, a literal run
inline constexpr unsigned kLiteralRunCountMask = 31;         // a run's count less 9, above the tag
inline constexpr unsigned kHighDistanceMask = 0x3F;          // a near or far match's e: its high distance bits
inline constexpr int kNearCountBits = 4;                     // a near match's f: low distance bits, then count less 3
inline constexpr unsigned kNearCountMask = (1u << kNearCountBits) - 1;
inline constexpr int kNearLowDistanceBits = 4;
inline constexpr int kFarLowDistanceBits = 8;  // a far match's f: the distance's low bits; g its count
static_assert(kNearMaxDistance == (kHighDistanceMask + 1) << kNearLowDistanceBits &&
                  kFarMaxDistance == (kHighDistanceMask + 1) << kFarLowDistanceBits &&
                  kShortMaxDistance == (kNearFirstByte >> kShortCountBits),
              "the distances fill their fields");

// Whether a coded token with first byte e is a literal run, and its count.
inline bool IsLiteralRun(unsigned e) { return e < kNearFirstByte && (e & kLiteralRunTag) == kLiteralRunTag; }
inline unsigned LiteralRunCount(unsigned e) { return ((e >> kShortCountBits) & kLiteralRunCountMask) + kLiteralRunMin; }

// The decoder's working buffers. Output leaves in blocks of kBlockSize once
// kFlushThreshold bytes are pending; the input buffer holds kSpareInputBytes
// after the token stream.
inline constexpr int kBlockSize = 1 << 20;
inline constexpr int kFlushThreshold = 2 << 20;
inline constexpr int kOutputBufferSize = 3 << 20;
inline constexpr int kSpareInputBytes = 256;

// The widest copies the decoder makes for one token, whatever its count: a
// literal run as three 16-byte copies, a match's start as two.
inline constexpr int kRunCopyBytes = 48;
inline constexpr int kMatchCopyBytes = 32;
inline constexpr int kPatternCopyBytes = 16;  // a match's later copies, each within 15 bytes past its end

// A run's copy reads past the run's last byte; the spare input bytes absorb it.
static_assert(kRunCopyBytes >= kLiteralRunMax && kRunCopyBytes - kLiteralRunMin <= kSpareInputBytes,
              "a literal run's copy must stay within the spare input bytes");
// Output before a token is below the flush threshold; the token and its
// widest copy must fit behind it.
static_assert(kFlushThreshold + kMaxTokenOutput + kRunCopyBytes <= kOutputBufferSize,
              "one token must always fit in the output buffer");
// After a flush the buffer keeps more history than the longest distance.
static_assert(kFlushThreshold - kBlockSize >= kFarMaxDistance, "a flush must keep every distance's history");

// The header's and the integrity record's fields are signed 32-bit values.
inline std::int32_t LoadLE32(const std::uint8_t* p) { return static_cast<std::int32_t>(LoadU32LE(p)); }
inline void StoreLE32(std::uint8_t* p, std::int32_t value) { StoreU32LE(p, static_cast<std::uint32_t>(value)); }

// The header's fields. Reading takes N and L (and the signature, for
// display); writing fills all 16 bytes, the unused ones zero.
struct Header {
    std::int32_t tokenStreamLength = 0;  // N
    std::int32_t decodedLength = 0;      // L
    std::uint8_t signature[2] = {kSignature[0], kSignature[1]};

    static Header Read(const std::uint8_t* bytes) {
        Header h;
        h.signature[0] = bytes[0];
        h.signature[1] = bytes[1];
        h.tokenStreamLength = LoadLE32(bytes + kTokenStreamLengthAt);
        h.decodedLength = LoadLE32(bytes + kDecodedLengthAt);
        return h;
    }

    void Write(std::uint8_t* bytes) const {
        for (int i = 0; i < kHeaderSize; ++i) bytes[i] = 0;
        bytes[0] = signature[0];
        bytes[1] = signature[1];
        StoreLE32(bytes + kTokenStreamLengthAt, tokenStreamLength);
        StoreLE32(bytes + kDecodedLengthAt, decodedLength);
    }
};

// The bytes of one coded token, its flag bit aside.
struct CodedBytes {
    std::uint8_t bytes[3];
    int size;
};

// A literal run's first byte; its count bytes follow it. Count 9..40.
inline std::uint8_t LiteralRunByte(unsigned count) {
    return std::uint8_t((count - kLiteralRunMin) << kShortCountBits | kLiteralRunTag);
}

// Distance 1..32, count 2..4.
inline CodedBytes ShortMatch(unsigned distance, unsigned count) {
    return {{std::uint8_t((distance - 1) << kShortCountBits | (count - kShortMinCount)), 0, 0}, 1};
}

// Distance 1..1024, count 3..18.
inline CodedBytes NearMatch(unsigned distance, unsigned count) {
    const unsigned d = distance - 1;
    const unsigned low = d & ((1u << kNearLowDistanceBits) - 1);
    return {{std::uint8_t(kNearFirstByte | d >> kNearLowDistanceBits),
             std::uint8_t(low << kNearCountBits | (count - kNearMinCount)), 0},
            2};
}

// Distance 1..16384, count 3..256, 1024 or 4096.
inline CodedBytes FarMatch(unsigned distance, unsigned count) {
    const unsigned d = distance - 1;
    const unsigned g = count == unsigned(kFarCount254)   ? 254
                       : count == unsigned(kFarCount255) ? 255
                                                         : count - kFarMinCount;
    return {{std::uint8_t(kFarFirstByte | d >> kFarLowDistanceBits), std::uint8_t(d), std::uint8_t(g)}, 3};
}

}  // namespace payload
