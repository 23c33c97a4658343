// The patch format: what turns one earlier build (OLD) into a new build
// (NEW). The one statement of it, shared by the applier, the encoder and the
// tests: header, coded stream, the layout of its adaptive model, and the
// rules both sides follow between steps (the state, the reps, the anchor,
// the distance slots).
//
//   offset 0   3 bytes  signature "OVP"
//   offset 3   1 byte   version (1 to 6) << 4 | pb (0..4, position bits)
//   offset 4   uint32   oldSize, little endian (at most kMaxSize)
//   offset 8   uint32   newSize, little endian (at most kMaxSize)
//   offset 12  versions 2 and 4: the reference stage's block; 5 and 6: the
//              blocks of the images in OLD
//   then       the coded stream, to the patch's end
//
// Version 1 codes NEW over OLD as it is. Version 2 (kVersionStage) codes it
// over OLD', OLD with its references relocated (codec/patch/exe): where OLD is a
// PE image, every address, rel32 displacement and RVA the applier finds in
// it (exe_refs.h) is rewritten as if its place and its target had moved by
// the block's map of OLD RVAs to NEW RVAs, so that code that moved as a
// whole matches NEW byte for byte. The block, in LEB128 numbers:
//   families    the kinds of references rewritten: 31, every kind
//               exe_refs.h finds and the relocation table written anew
//               (exe::kFamilies; an applier refuses a set it does not know)
//   base        NEW's image base less OLD's, a 32-bit signed number, zigzag
//               (2v, or -2v - 1); bases further apart get no stage
//   count       the map's entries, then for each: its bound less the
//               previous one's (the first: the bound itself; after it at
//               least 1), and its shift less the previous one's, zigzag,
//               mod 2^32. An RVA x maps to x plus the shift of the last
//               entry whose bound is at most x; below the first, to x.
// An OLD that is no PE image is used as it is. Appliers that read version 2
// read version 1 alike: a patch made without the stage stays version 1.
// Every number fits in 32 bits (at most five bytes). A number spelt with more
// bytes than it needs (9f 00 for 31) reads as the same number: the applier
// accepts it, as it changes nothing the block can say; the encoder writes
// the shortest form.
//
// Version 5 is version 2 for an OLD that holds several PE images one after
// another (programs and libraries in one file, as a game ships them): each
// image is relocated where it lies, by a map of its own. The images' count
// (at least 1), then for each: its offset in OLD less the previous image's
// end (the first: its offset), its length, the upper 32 bits of NEW's
// image base less OLD's less its lower 32 bits as a signed number (as
// bases of 64-bit builds may move far: 0 where they are within 2^31), and
// a stage block as above, all LEB128 numbers; the images lie in OLD's order, apart and inside OLD, and
// each image's references are found within its own bytes. Version 6 is
// version 5 with covers, as 4 is 2 with them. An applier that reads only
// versions 1 to 4 refuses 5 and 6 as it refuses any other version.
//
// Versions 3 and 4 are versions 1 and 2 with covers: stretches of NEW that
// are the bytes of a stretch of OLD (OLD' with the stage) plus a difference
// that is mostly zeros. The coded stream then codes not NEW but D, NEW less
// OLD under each cover (mod 256, byte by byte), and the applier adds OLD
// back over the covers once D is decoded. The covers follow the last step
// in the same coded stream: their count, then for each cover its start less
// the previous cover's end (the first: its start), its place in OLD less the
// previous cover's end in OLD (the first: less 0), zigzag, mod 2^32, and its
// length less 1. Each number v is coded as its bit count k (0 for 0, 1 to
// 32) in a 6-bit tree over the field's coverBits, then its k - 1 bits below
// the top one as direct bits. Covers lie in NEW's order, apart, within NEW
// and within OLD.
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
//                literal[kStateTable[state].literalContext]. So a byte that
//                changed the same way as others (a moved address) costs little.
//   1, isRep 0   new match: length (matchLen), then isNear[state]:
//                0: d - 1 by the distance coder far;
//                1: signed offset from the anchor: isMinus, then m by the
//                   distance coder near; d = anchor + m or anchor - (m + 1).
//   1, isRep 1   isRepG0 0: isRep0Long[state][posState] 0 is one byte from
//                rep0 (a short rep), 1 a rep0 match of length repLen;
//                isRepG0 1: rep1 by isRepG1 0, else rep2 / rep3 by isRepG2;
//                then repLen.
// Lengths (2 ..): choice 0 -> low[posState] 3 bits (2..9); choice2 0 ->
// mid[posState] 3 bits (10..17); else high 8 bits (18..272), and high 255
// means 272 + v with v >= 1 coded as its bit count k in unary over extra
// (k < kMaxExtraBits), then its k lower bits as direct bits.
// Distance coder (value v, lenState = min(len - 2, 3)): slot[lenState] 6
// bits (SlotOf); slots 0..3 are v; from slot 4 on, v = SlotBase(slot) plus
// SlotExtraBits(slot) lower bits, reverse-tree coded in special below slot
// 14, otherwise all but the lowest 4 as direct bits and those 4 as a
// reverse tree in align.
// Between steps both sides keep the same Registers: the state (the kinds of
// the last steps, kStateTable), the reps (the last four match distances)
// and the anchor (the distance of the last match whose source started in
// OLD, so a match near NEW's last alignment against OLD costs a short
// offset).
#pragma once

#include <cstdint>

#include "byte_order.h"

namespace patchfmt {

inline constexpr std::uint8_t kSignature[3] = {'O', 'V', 'P'};
inline constexpr std::uint8_t kVersion = 1, kVersionStage = 2, kVersionCover = 3, kVersionStageCover = 4,
                              kVersionStages = 5, kVersionStagesCover = 6;
inline bool HasStage(int version) {
    return version == kVersionStage || version == kVersionStageCover || version >= kVersionStages;
}
// The stage's block is one per image of OLD, each with its place.
inline bool HasImageStages(int version) { return version >= kVersionStages; }
inline bool HasCovers(int version) {
    return version == kVersionCover || version == kVersionStageCover || version == kVersionStagesCover;
}
// The cover block's fields, each with its tree of bit counts.
enum CoverField { kCoverCount, kCoverGap, kCoverShift, kCoverLength, kCoverFields };
inline constexpr int kCoverCountBits = 6;
// The version of a patch with covers, from the one without.
inline int WithCovers(int version) {
    return version == kVersion ? kVersionCover : version == kVersionStage ? kVersionStageCover : kVersionStagesCover;
}
inline constexpr int kHeaderSize = 12;
inline constexpr int kOldSizeAt = 4;
inline constexpr int kNewSizeAt = 8;
inline constexpr std::uint32_t kMaxSize = 1u << 30;

inline constexpr int kMaxPb = 4;

// The range coder.
inline constexpr int kProbBits = 11;
inline constexpr std::uint32_t kProbInit = 1u << (kProbBits - 1);
inline constexpr int kMoveBits = 5;
inline constexpr std::uint32_t kTop = 1u << 24;

// Steps and lengths.
inline constexpr int kStates = 12;
inline constexpr int kLiteralContexts = 3;
inline constexpr int kLiteralBits = 8;
inline constexpr int kReps = 4;
inline constexpr int kMinMatch = 2;
inline constexpr int kLowBits = 3, kMidBits = 3, kHighBits = 8;
inline constexpr int kLowSymbols = 1 << kLowBits, kMidSymbols = 1 << kMidBits, kHighSymbols = 1 << kHighBits;
inline constexpr std::uint32_t kMaxPlainLength = kMinMatch + kLowSymbols + kMidSymbols + kHighSymbols - 2;  // 272
inline constexpr int kMaxExtraBits = 27;

// Distances.
inline constexpr int kLenStates = 4;
inline constexpr int kSlotBits = 6;
inline constexpr std::uint32_t kDirectSlots = 4;  // slots 0..3 code their value itself
inline constexpr int kEndSpecialSlot = 14;
inline constexpr int kAlignBits = 4;

// The distance coder's slots. From slot kDirectSlots on, a slot holds the
// values whose top two bits are 1 and the slot's lowest bit, followed by
// SlotExtraBits(slot) more: two slots per power of two.
inline int SlotExtraBits(std::uint32_t slot) { return int(slot >> 1) - 1; }
inline std::uint32_t SlotBase(std::uint32_t slot) { return (2 | (slot & 1)) << SlotExtraBits(slot); }
inline std::uint32_t SlotOf(std::uint32_t value) {
    if (value < kDirectSlots) return value;
    const int top = 31 - __builtin_clz(value);
    return std::uint32_t(2 * top + ((value >> (top - 1)) & 1));
}
// The values of the slots below kEndSpecialSlot, whose extra bits are coded
// in special: 0..127.
inline constexpr std::uint32_t kSpecialValues = 2u << (kEndSpecialSlot / 2 - 1);
// The reverse tree of such a slot starts at special[SpecialTreeAt(slot)]: the
// trees of slots 4..13 lie side by side, 114 of the 128 probabilities.
inline std::uint32_t SpecialTreeAt(std::uint32_t slot) { return SlotBase(slot) - slot; }

// The length state a match's distance is coded in: its length less 2, up
// to 3.
inline int LenState(std::uint32_t len) { return len - kMinMatch < kLenStates ? int(len - kMinMatch) : kLenStates - 1; }

// The state: which kinds of step came last, oldest first ("any" is any step
// but a literal, "short" a one-byte rep). It selects most of the model's
// flags, and the literal tree: one for the first literal after a copy, one
// for the second, one for later ones. The coder starts in state 0.
struct StateRow {
    std::uint8_t afterLiteral, afterMatch, afterRep, afterShortRep;
    std::uint8_t literalContext;
};
inline constexpr StateRow kStateTable[kStates] = {
    // the next state after a literal, match, rep, short rep; the literal tree
    {0, 7, 8, 9, 2},     //  0  literal literal literal (and the start)
    {0, 7, 8, 9, 2},     //  1  match literal literal
    {0, 7, 8, 9, 2},     //  2  rep literal literal
    {0, 7, 8, 9, 2},     //  3  short literal literal
    {1, 7, 8, 9, 1},     //  4  match literal
    {2, 7, 8, 9, 1},     //  5  rep literal
    {3, 7, 8, 9, 1},     //  6  short literal
    {4, 10, 11, 11, 0},  //  7  literal match
    {5, 10, 11, 11, 0},  //  8  literal rep
    {6, 10, 11, 11, 0},  //  9  literal short
    {4, 10, 11, 11, 0},  // 10  any match
    {5, 10, 11, 11, 0},  // 11  any rep, any short
};

// What the applier and the encoder both keep between steps, and how each
// kind of step moves it.
struct Registers {
    int state = 0;
    std::uint32_t reps[kReps] = {1, 1, 1, 1};  // the last match distances, newest first
    std::uint32_t anchor = 0;                  // oldSize at the start

    void AfterLiteral() { state = kStateTable[state].afterLiteral; }
    void AfterShortRep() { state = kStateTable[state].afterShortRep; }
    // A new match's distance goes in front of the reps.
    void AfterMatch(std::uint32_t distance) {
        for (int i = kReps - 1; i > 0; --i) reps[i] = reps[i - 1];
        reps[0] = distance;
        state = kStateTable[state].afterMatch;
    }
    // A rep match moves its distance to the front, the ones before it back
    // one place; returns the distance.
    std::uint32_t AfterRep(int index) {
        const std::uint32_t distance = reps[index];
        for (; index > 0; --index) reps[index] = reps[index - 1];
        reps[0] = distance;
        state = kStateTable[state].afterRep;
        return distance;
    }
    // After a match or rep match (not a short rep) of `distance` at output
    // position p: a source that starts in OLD becomes the anchor.
    void AfterCopy(std::uint32_t distance, std::uint32_t p) {
        if (distance > p) anchor = distance;
    }
};

// A LEB128 number of at most 32 bits from [p, end), moving p past it; false
// when it runs past end or over 32 bits.
inline bool ReadNumber(const std::uint8_t*& p, const std::uint8_t* end, std::uint32_t& v) {
    v = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        if (p == end) return false;
        const std::uint8_t byte = *p++;
        v |= std::uint32_t(byte & 0x7F) << shift;
        if (!(byte & 0x80)) return shift < 28 || byte < 16;
    }
    return false;
}
inline std::uint32_t Unzigzag(std::uint32_t v) { return (v >> 1) ^ (0 - (v & 1)); }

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
    Prob special[kSpecialValues];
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
    Prob literal[kLiteralContexts][1 << kLiteralBits];
    Prob coverBits[kCoverFields][1 << kCoverCountBits];

    void Init() {
        Prob* p = reinterpret_cast<Prob*>(this);
        for (unsigned i = 0; i < sizeof(Model) / sizeof(Prob); ++i) p[i] = Prob(kProbInit);
    }
};

struct Header {
    int version = kVersion;
    int pb = 2;  // posState = p & (2^pb - 1)
    std::uint32_t oldSize = 0, newSize = 0;

    // False when the bytes are not a header this version writes.
    bool Read(const std::uint8_t* b) {
        oldSize = LoadU32LE(b + kOldSizeAt);
        newSize = LoadU32LE(b + kNewSizeAt);
        pb = b[3] & 15;
        version = b[3] >> 4;
        return b[0] == kSignature[0] && b[1] == kSignature[1] && b[2] == kSignature[2] && version >= kVersion &&
               version <= kVersionStagesCover && pb <= kMaxPb && oldSize <= kMaxSize && newSize <= kMaxSize;
    }

    void Write(std::uint8_t* b) const {
        for (int i = 0; i < 3; ++i) b[i] = kSignature[i];
        b[3] = std::uint8_t(version << 4 | pb);
        StoreU32LE(b + kOldSizeAt, oldSize);
        StoreU32LE(b + kNewSizeAt, newSize);
    }
};

}  // namespace patchfmt
