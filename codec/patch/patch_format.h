// The patch format: what turns one earlier build (OLD) into a new build
// (NEW). The one statement of it, shared by the applier, the encoder and the
// tests: header, coded stream and the layout of its adaptive model.
//
//   offset 0   4 bytes  signature "OVPD"
//   offset 4   1 byte   version (1)
//   offset 5   1 byte   contexts: lc + 9 * lp + 45 * pb (see below)
//   offset 6   2 bytes  zero
//   offset 8   uint32   oldSize, little endian (at most kMaxSize)
//   offset 12  uint32   newSize, little endian (at most kMaxSize)
//   offset 16  the coded stream, to the patch's end
//
// NEW is an LZ77 parse over OLD||NEW: each step at output position p either
// codes one byte or copies a match from virtual position oldSize + p - d of
// the concatenation (1 <= d <= oldSize + p), from OLD or from NEW's decoded
// part. All steps are coded with one adaptive binary range coder (11-bit
// probabilities, 32-bit range, renormalised a byte at a time below 2^24; the
// stream's first byte is zero and the decoder reads exactly the patch's
// bytes). Each step starts with isMatch[state][p & pbMask]:
//   0            literal: 8 bits from a tree over literal[ctx], ctx =
//                (p & lpMask) << lc | previous byte >> (8 - lc); after a
//                match (state >= 7) the bits are coded against the byte
//                at distance rep0 until the first differing bit.
//   1, isRep 0   new match: length (matchLen), then isNear[state]:
//                0: d - 1 by the distance coder far;
//                1: signed offset from the anchor: isMinus, then m by the
//                   distance coder near; d = anchor + m or anchor - (m + 1).
//   1, isRep 1   isRepG0 0: isRep0Long[state][posState] 0 is one byte from
//                rep0, 1 a rep0 match of length repLen; isRepG0 1: rep1 by
//                isRepG1 0, else rep2 / rep3 by isRepG2; then repLen.
// Lengths (2 ..): choice 0 -> low[posState] 3 bits (2..9); choice2 0 ->
// mid[posState] 3 bits (10..17); else high 8 bits (18..272), and high 255
// means 273 + v - 1 with v >= 1 coded as its bit count k by unary extra
// bits (k < kMaxExtraBits) and then its k lower bits as direct bits.
// Distance coder (value v, lenState = min(len - 2, 3)): slot[lenState] 6
// bits; slots 0..3 are v; from slot 4 on, v = (2 | slot & 1) << n with n =
// slot / 2 - 1 lower bits, reverse-tree coded in special below slot 14,
// otherwise n - 4 direct bits and 4 reverse-tree bits in align.
// State follows the kind of the last steps as below; reps are the last four
// distinct match distances (new matches push, reps move to the front); the
// anchor is the distance of the last match whose source started in OLD
// (initially oldSize), so a match near the last alignment of NEW against
// OLD costs a short offset.
#pragma once

#include <cstdint>

namespace patchfmt {

inline constexpr std::uint8_t kSignature[4] = {'O', 'V', 'P', 'D'};
inline constexpr std::uint8_t kVersion = 1;
inline constexpr int kHeaderSize = 16;
inline constexpr std::uint32_t kMaxSize = 1u << 30;

inline constexpr int kMaxLc = 4, kMaxLp = 2, kMaxLcLp = 4, kMaxPb = 4;

// The range coder.
inline constexpr int kProbBits = 11;
inline constexpr std::uint32_t kProbInit = 1u << (kProbBits - 1);
inline constexpr int kMoveBits = 5;
inline constexpr std::uint32_t kTop = 1u << 24;

// Steps and lengths.
inline constexpr int kStates = 12;
inline constexpr int kFirstMatchState = 7;
inline constexpr int kMinMatch = 2;
inline constexpr int kLowSymbols = 8, kMidSymbols = 8, kHighSymbols = 256;
inline constexpr std::uint32_t kMaxPlainLength = kMinMatch + kLowSymbols + kMidSymbols + kHighSymbols - 2;  // 272
inline constexpr std::uint32_t kExtendedBase = kMaxPlainLength + 1;                                         // 273
inline constexpr int kMaxExtraBits = 27;

// Distances.
inline constexpr int kLenStates = 4;
inline constexpr int kSlotBits = 6;
inline constexpr int kEndSpecialSlot = 14;
inline constexpr int kSpecialProbs = 1 << (kEndSpecialSlot / 2);  // 128, of which 114 are used
inline constexpr int kAlignBits = 4;

inline int NextStateAfterLiteral(int s) { return s < 4 ? 0 : s < 10 ? s - 3 : s - 6; }
inline int NextStateAfterMatch(int s) { return s < kFirstMatchState ? 7 : 10; }
inline int NextStateAfterRep(int s) { return s < kFirstMatchState ? 8 : 11; }
inline int NextStateAfterShortRep(int s) { return s < kFirstMatchState ? 9 : 11; }
inline int LenState(std::uint32_t len) { return len - kMinMatch < kLenStates ? int(len - kMinMatch) : kLenStates - 1; }

using Prob = std::uint16_t;

struct LengthModel {
    Prob choice, choice2;
    Prob low[1 << kMaxPb][kLowSymbols];
    Prob mid[1 << kMaxPb][kMidSymbols];
    Prob high[kHighSymbols];
    Prob extra[kMaxExtraBits];
};

struct DistanceModel {
    Prob slot[kLenStates][1 << kSlotBits];
    Prob special[kSpecialProbs];
    Prob align[1 << kAlignBits];
};

// Every probability of the model; all start at kProbInit.
struct Model {
    Prob isMatch[kStates][1 << kMaxPb];
    Prob isRep[kStates], isRepG0[kStates], isRepG1[kStates], isRepG2[kStates];
    Prob isRep0Long[kStates][1 << kMaxPb];
    Prob isNear[kStates], isMinus;
    LengthModel matchLen, repLen;
    DistanceModel far, near;
    Prob literal[1 << kMaxLcLp][0x300];

    void Init() {
        Prob* p = &isMatch[0][0];
        for (unsigned i = 0; i < sizeof(Model) / sizeof(Prob); ++i) p[i] = Prob(kProbInit);
    }
};

// The context byte's three parameters.
struct Contexts {
    int lc = 3, lp = 0, pb = 2;

    std::uint8_t Byte() const { return std::uint8_t(lc + 9 * lp + 45 * pb); }
    // False when the byte is out of range or over the model's limits.
    bool FromByte(std::uint8_t b) {
        lc = b % 9;
        lp = b / 9 % 5;
        pb = b / 45;
        return lc <= kMaxLc && lp <= kMaxLp && lc + lp <= kMaxLcLp && pb <= kMaxPb;
    }
};

inline std::uint32_t LoadLE32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

inline void StoreLE32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

struct Header {
    Contexts contexts;
    std::uint32_t oldSize = 0, newSize = 0;

    // False when the bytes are not a header this version writes.
    bool Read(const std::uint8_t* b) {
        for (int i = 0; i < 4; ++i)
            if (b[i] != kSignature[i]) return false;
        oldSize = LoadLE32(b + 8);
        newSize = LoadLE32(b + 12);
        return b[4] == kVersion && contexts.FromByte(b[5]) && b[6] == 0 && b[7] == 0 && oldSize <= kMaxSize &&
               newSize <= kMaxSize;
    }

    void Write(std::uint8_t* b) const {
        for (int i = 0; i < 4; ++i) b[i] = kSignature[i];
        b[4] = kVersion;
        b[5] = contexts.Byte();
        b[6] = b[7] = 0;
        StoreLE32(b + 8, oldSize);
        StoreLE32(b + 12, newSize);
    }
};

}  // namespace patchfmt
