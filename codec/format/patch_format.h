// The patch format: what turns one earlier build (OLD) into a new build
// (NEW). The one statement of it, shared by the applier, the encoder and the
// tests: header, coded stream and the layout of its adaptive model.
//
//   offset 0   3 bytes  signature "OVP"
//   offset 3   1 byte   version (1) << 4 | pb (0..4, position bits)
//   offset 4   uint32   oldSize, little endian (at most kMaxSize)
//   offset 8   uint32   newSize, little endian (at most kMaxSize)
//   offset 12  the coded stream, to the patch's end
//
// NEW is an LZ77 parse over OLD||NEW: each step at output position p either
// codes one byte or copies a match from virtual position oldSize + p - d of
// the concatenation (1 <= d <= oldSize + p), from OLD or from NEW's decoded
// part. All steps are coded with one adaptive binary range coder (11-bit
// probabilities, 32-bit range, renormalised a byte at a time below 2^24;
// the encoder's first byte, always zero, is not stored, and the decoder
// reads exactly the patch's bytes). With posState = p & (2^pb - 1), each
// step starts with isMatch[state][posState]:
//   0            literal: the byte less the byte at distance rep0 (less 0
//                while rep0 > oldSize + p), mod 256, as an 8-bit tree over
//                literal[LiteralContext(state)]. So a byte that changed
//                the same way as others (a moved address) costs little.
//   1, isRep 0   new match: length (matchLen), then isNear[state]:
//                0: d - 1 by the distance coder far;
//                1: signed offset from the anchor: isMinus, then m by the
//                   distance coder near; d = anchor + m or anchor - (m + 1).
//   1, isRep 1   isRepG0 0: isRep0Long[state][posState] 0 is one byte from
//                rep0, 1 a rep0 match of length repLen; isRepG0 1: rep1 by
//                isRepG1 0, else rep2 / rep3 by isRepG2; then repLen.
// Lengths (2 ..): choice 0 -> low[posState] 3 bits (2..9); choice2 0 ->
// mid[posState] 3 bits (10..17); else high 8 bits (18..272), and high 255
// means 272 + v with v >= 1 coded as its bit count k in unary over extra
// (k < kMaxExtraBits), then its k lower bits as direct bits.
// Distance coder (value v, lenState = min(len - 2, 3)): slot[lenState] 6
// bits; slots 0..3 are v; from slot 4 on, v = (2 | slot & 1) << n plus n
// lower bits (n = slot / 2 - 1), reverse-tree coded in special below slot
// 14, otherwise n - 4 direct bits and 4 reverse-tree bits in align.
// State follows the kinds of the last steps (NextStateAfter*); reps are the
// last four match distances (a new match pushes, a rep moves to the front,
// rep0..3 start at 1); the anchor is the distance of the last match of two
// or more bytes whose source started in OLD (initially oldSize), so a match
// near NEW's last alignment against OLD costs a short offset.
#pragma once

#include <cstdint>

namespace patchfmt {

inline constexpr std::uint8_t kSignature[3] = {'O', 'V', 'P'};
inline constexpr std::uint8_t kVersion = 1;
inline constexpr int kHeaderSize = 12;
inline constexpr std::uint32_t kMaxSize = 1u << 30;

inline constexpr int kMaxPb = 4;

// The range coder.
inline constexpr int kProbBits = 11;
inline constexpr std::uint32_t kProbInit = 1u << (kProbBits - 1);
inline constexpr int kMoveBits = 5;
inline constexpr std::uint32_t kTop = 1u << 24;

// Steps and lengths.
inline constexpr int kStates = 12;
inline constexpr int kFirstMatchState = 7;
inline constexpr int kLiteralContexts = 3;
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
// A literal's tree: the first after a match, the second, or later ones.
inline int LiteralContext(int s) { return s >= kFirstMatchState ? 0 : s >= 4 ? 1 : 2; }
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
    Prob literal[kLiteralContexts][0x100];

    void Init() {
        Prob* p = reinterpret_cast<Prob*>(this);
        for (unsigned i = 0; i < sizeof(Model) / sizeof(Prob); ++i) p[i] = Prob(kProbInit);
    }
};

inline std::uint32_t LoadLE32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

inline void StoreLE32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

struct Header {
    int pb = 2;  // posState = p & (2^pb - 1)
    std::uint32_t oldSize = 0, newSize = 0;

    // False when the bytes are not a header this version writes.
    bool Read(const std::uint8_t* b) {
        oldSize = LoadLE32(b + 4);
        newSize = LoadLE32(b + 8);
        pb = b[3] & 15;
        return b[0] == kSignature[0] && b[1] == kSignature[1] && b[2] == kSignature[2] && b[3] >> 4 == kVersion &&
               pb <= kMaxPb && oldSize <= kMaxSize && newSize <= kMaxSize;
    }

    void Write(std::uint8_t* b) const {
        for (int i = 0; i < 3; ++i) b[i] = kSignature[i];
        b[3] = std::uint8_t(kVersion << 4 | pb);
        StoreLE32(b + 4, oldSize);
        StoreLE32(b + 8, newSize);
    }
};

}  // namespace patchfmt
