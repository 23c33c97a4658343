// The patch applier: one range decoder and the step loop over the model and
// registers of patch_format.h. Each turn of the loop decodes one step (a
// literal, a short rep, a new match or a rep match), moves the registers as
// the encoder moved them, and writes the step's bytes. Malformed input can
// never make it read or write outside its buffers: every length and distance
// is checked against the output left and the bytes behind p before it is
// used, and a patch that runs out of bytes decodes zeros and is refused. All
// arithmetic is on 32-bit values below 2^32, so 32- and 64-bit builds behave
// alike.
#include "patch_decode.h"

#include <cstring>
#include <memory>
#include <new>

#include "exe_stage.h"
#include "patch_format.h"

using namespace patchfmt;

namespace {

// The binary range decoder: the mirror of the encoder's, bit for bit.
class RangeDecoder {
public:
    RangeDecoder(const std::uint8_t* in, const std::uint8_t* end) : in_(in), end_(end) {
        // The encoder's first byte, always zero, is not stored.
        for (int i = 0; i < 4; ++i) code_ = code_ << 8 | Next();
    }

    // True once the decoder wanted a byte past the end.
    bool Failed() const { return overrun_; }
    bool AtEnd() const { return in_ == end_; }

    // One bit of probability p (of a zero), which moves toward the bit.
    // Inlined at every use even where the build optimises for size: a call
    // per coded bit made the i686 applier a sixth slower (1.7 KB of code).
    __attribute__((always_inline)) unsigned Bit(Prob& p) {
        const std::uint32_t bound = (range_ >> kProbBits) * p;
        unsigned bit;
        if (code_ < bound) {
            range_ = bound;
            p = Prob(p + (((1u << kProbBits) - p) >> kMoveBits));
            bit = 0;
        } else {
            range_ -= bound;
            code_ -= bound;
            p = Prob(p - (p >> kMoveBits));
            bit = 1;
        }
        Normalize();
        return bit;
    }

    // The same, called rather than inlined: for the flags a match reads once,
    // which are few beside the literals' bits (some 450 bytes of the i686
    // stub).
    __attribute__((noinline)) unsigned ColdBit(Prob& p) { return Bit(p); }

    // count <= 31 bits, most significant first, each of probability 1/2.
    std::uint32_t Direct(int count) {
        std::uint32_t v = 0;
        while (count-- > 0) {
            range_ >>= 1;
            const std::uint32_t bit = code_ >= range_;
            if (bit) code_ -= range_;
            v = v << 1 | bit;
            Normalize();
        }
        return v;
    }

    // A bits-wide symbol from a tree over probs[1, 2^bits): each bit's
    // probability is picked by the bits above it.
    std::uint32_t Tree(Prob* probs, int bits) {
        std::uint32_t m = 1;
        for (int i = 0; i < bits; ++i) m = m << 1 | Bit(probs[m]);
        return m - (1u << bits);
    }

    // The same with the least significant bit first.
    std::uint32_t ReverseTree(Prob* probs, int bits) {
        std::uint32_t m = 1, v = 0;
        for (int i = 0; i < bits; ++i) {
            const unsigned bit = Bit(probs[m]);
            m = m << 1 | bit;
            v |= bit << i;
        }
        return v;
    }

private:
    // Past the end, zeros: the step loop checks Failed() once per step.
    std::uint8_t Next() {
        if (in_ == end_) {
            overrun_ = true;
            return 0;
        }
        return *in_++;
    }
    // Keeps the range at 2^24 or more by taking in a byte.
    __attribute__((always_inline)) void Normalize() {
        if (range_ < kTop) {
            range_ <<= 8;
            code_ = code_ << 8 | Next();
        }
    }

    const std::uint8_t* in_;
    const std::uint8_t* end_;
    std::uint32_t range_ = 0xFFFFFFFFu, code_ = 0;
    bool overrun_ = false;
};

// A length of 2 .. 2^27 + 272 by the three trees and the extended form; 0
// when the extra bits run over their limit.
std::uint32_t DecodeLength(RangeDecoder& rc, LengthModel& m, unsigned posState) {
    if (!rc.ColdBit(m.choice)) return kMinMatch + rc.Tree(m.low[posState], kLowBits);
    if (!rc.ColdBit(m.choice2)) return kMinMatch + kLowSymbols + rc.Tree(m.mid[posState], kMidBits);
    const std::uint32_t high = rc.Tree(m.high, kHighBits);
    if (high < kHighSymbols - 1) return kMinMatch + kLowSymbols + kMidSymbols + high;
    // Extended: the extra value's bit count in unary, then its lower bits.
    int bits = 0;
    while (rc.ColdBit(m.extra[bits]))
        if (++bits == kMaxExtraBits) return 0;
    return kMaxPlainLength + ((1u << bits) | rc.Direct(bits));
}

// A distance coder's value, 0 .. 2^32 - 1: its slot, then the bits below
// the slot's base.
std::uint32_t DecodeDistance(RangeDecoder& rc, DistanceModel& m, std::uint32_t len) {
    const std::uint32_t slot = rc.Tree(m.slot[LenState(len)], kSlotBits);
    if (slot < kDirectSlots) return slot;
    const int bits = SlotExtraBits(slot);
    const std::uint32_t base = SlotBase(slot);
    if (slot < kEndSpecialSlot) return base + rc.ReverseTree(m.special + SpecialTreeAt(slot), bits);
    return base + (rc.Direct(bits - kAlignBits) << kAlignBits) + rc.ReverseTree(m.align, kAlignBits);
}

// A number of the covers (patch_format.h); false past 32 bits.
bool CoverNumber(RangeDecoder& rc, Prob* tree, std::uint32_t& v) {
    const std::uint32_t bits = rc.Tree(tree, kCoverCountBits);
    if (bits > 32) return false;
    v = bits == 0 ? 0 : (1u << (bits - 1)) + rc.Direct(int(bits) - 1);
    return true;
}

// Reads the covers that follow the last step and adds OLD's bytes under each
// to NEW's, each cover checked before it is used: within NEW and OLD, after
// the one before it.
bool AddCovers(RangeDecoder& rc, Model& model, const Header& h, const std::uint8_t* old, std::uint8_t* out) {
    std::uint32_t count, at = 0, from = 0;  // the last cover's ends in NEW and OLD
    if (!CoverNumber(rc, model.coverBits[kCoverCount], count)) return false;
    while (count-- > 0) {
        std::uint32_t v[3];  // the gap, the shift and the length less 1
        for (int field = 0; field < 3; ++field)
            if (!CoverNumber(rc, model.coverBits[kCoverGap + field], v[field])) return false;
        from += Unzigzag(v[1]);
        const std::uint32_t length = v[2] + 1;
        if (rc.Failed() || v[0] > h.newSize - at || length == 0 || length > h.newSize - at - v[0] || from > h.oldSize ||
            length > h.oldSize - from)
            return false;
        at += v[0];
        for (const std::uint32_t stop = at + length; at < stop;) out[at++] += old[from++];
    }
    return true;
}

// The coded stream [in, end) over old, once the header is read.
bool Decode(const std::uint8_t* old, const Header& h, const std::uint8_t* in, const std::uint8_t* end,
            std::uint8_t* out) {
    const std::uint32_t oldLen = h.oldSize, newLen = h.newSize;
    const unsigned pbMask = (1u << h.pb) - 1;

    Model model;
    model.Init();
    RangeDecoder rc(in, end);
    // The byte at virtual position v < oldLen + p of OLD||NEW.
    auto byteAt = [&](std::uint32_t v) { return v < oldLen ? old[v] : out[v - oldLen]; };

    Registers regs;
    regs.anchor = oldLen;
    std::uint32_t p = 0;  // NEW's bytes written
    while (p < newLen) {
        if (rc.Failed()) return false;
        const unsigned posState = p & pbMask;
        const int state = regs.state;
        const std::uint32_t limit = oldLen + p;  // the largest distance allowed at p
        if (!rc.Bit(model.isMatch[state][posState])) {
            // A literal: the byte less the one at distance rep0, in the tree
            // of the steps since the last copy.
            const unsigned base = regs.reps[0] <= limit ? byteAt(limit - regs.reps[0]) : 0;
            const std::uint32_t sym = rc.Tree(model.literal[kStateTable[state].literalContext], kLiteralBits) + base;
            out[p++] = std::uint8_t(sym);
            regs.AfterLiteral();
            continue;
        }
        std::uint32_t len, dist;
        if (!rc.ColdBit(model.isRep[state])) {
            // A new match: its length, then its distance by one of two codes.
            len = DecodeLength(rc, model.matchLen, posState);
            if (!rc.ColdBit(model.isNear[state])) {
                // Far: the distance less 1.
                const std::uint32_t v = DecodeDistance(rc, model.far, len);
                if (v >= limit) return false;
                dist = v + 1;
            } else {
                // Near: a signed offset from the anchor.
                const bool minus = rc.ColdBit(model.isMinus);
                const std::uint32_t m = DecodeDistance(rc, model.near, len);
                const std::uint32_t anchor = regs.anchor;
                if (minus) {
                    if (m >= anchor - 1 || anchor == 0) return false;
                    dist = anchor - 1 - m;
                } else {
                    if (m > limit - anchor) return false;
                    dist = anchor + m;
                }
                if (dist == 0) return false;
            }
            regs.AfterMatch(dist);
        } else {
            // A rep: which of the four distances, then the length; rep0
            // may also be a short rep, one byte from it.
            int index = 0;
            if (!rc.ColdBit(model.isRepG0[state])) {
                if (!rc.ColdBit(model.isRep0Long[state][posState])) {
                    const std::uint32_t d = regs.reps[0];
                    if (d > limit) return false;
                    out[p] = byteAt(limit - d);
                    ++p;
                    regs.AfterShortRep();
                    continue;
                }
            } else {
                index = !rc.ColdBit(model.isRepG1[state]) ? 1 : rc.ColdBit(model.isRepG2[state]) ? 3 : 2;
            }
            dist = regs.AfterRep(index);
            len = DecodeLength(rc, model.repLen, posState);
        }
        if (len == 0 || len > newLen - p || dist > limit) return false;
        regs.AfterCopy(dist, p);
        // The copy: the part in OLD, then the part in NEW, which may overlap
        // the output (a distance below the length repeats a pattern).
        std::uint32_t from = limit - dist;
        if (from < oldLen) {
            const std::uint32_t n = oldLen - from < len ? oldLen - from : len;
            std::memcpy(out + p, old + from, n);  // OLD and the output never overlap
            p += n;
            from += n;
            len -= n;
        }
        if (len > 0) {
            const std::uint8_t* src = out + (from - oldLen);
            for (std::uint32_t i = 0; i < len; ++i) out[p + i] = src[i];
            p += len;
        }
    }
    if (HasCovers(h.version) && !AddCovers(rc, model, h, old, out)) return false;
    return !rc.Failed() && rc.AtEnd();
}

// The header, when the patch has one for these sizes.
bool ReadHeader(const std::uint8_t* patch, std::size_t patchSize, std::size_t oldSize, std::size_t newSize, Header& h) {
    return patchSize >= std::size_t(kHeaderSize) && h.Read(patch) && h.oldSize == oldSize && h.newSize == newSize;
}

}  // namespace

bool ReadPatchSizes(const std::uint8_t* patch, std::size_t patchSize, std::uint32_t& oldSize, std::uint32_t& newSize) {
    Header h;
    if (patchSize < std::size_t(kHeaderSize) || !h.Read(patch)) return false;
    oldSize = h.oldSize;
    newSize = h.newSize;
    return true;
}

namespace {

// OLD relocated by the stage's blocks from [in, end), moving in past them:
// one block for the image at OLD's start, or each image's at its place.
// Every place is checked against OLD's bounds before the image is read.
bool Relocate(std::uint8_t* old, std::uint32_t oldSize, int version, const std::uint8_t*& in, const std::uint8_t* end) {
    std::uint32_t images = 1, at = 0, length = oldSize;
    if (HasImageStages(version) && (!ReadNumber(in, end, images) || images == 0)) return false;
    for (std::uint32_t i = 0; i < images; ++i) {
        std::uint32_t high = 0;
        if (HasImageStages(version)) {
            std::uint32_t gap;
            if (!ReadNumber(in, end, gap) || !ReadNumber(in, end, length) || gap > oldSize - at ||
                length > oldSize - at - gap || !ReadNumber(in, end, high))
                return false;
            at += gap;
        }
        exe::Stage stage;
        if (!stage.Read(in, end)) return false;
        stage.baseDelta += std::uint64_t(high) << 32;
        if (!stage.Relocate(old + at, length)) return false;
        at += length;
    }
    return true;
}

}  // namespace

bool ApplyPatchInPlace(std::uint8_t* old, std::size_t oldSize, const std::uint8_t* patch, std::size_t patchSize,
                       std::uint8_t* out, std::size_t newSize) {
    Header h;
    if (!ReadHeader(patch, patchSize, oldSize, newSize, h)) return false;
    const std::uint8_t* in = patch + kHeaderSize;
    const std::uint8_t* end = patch + patchSize;
    if (HasStage(h.version) && !Relocate(old, h.oldSize, h.version, in, end)) return false;
    return Decode(old, h, in, end, out);
}

bool ApplyPatch(const std::uint8_t* old, std::size_t oldSize, const std::uint8_t* patch, std::size_t patchSize,
                std::uint8_t* out, std::size_t newSize) {
    Header h;
    if (!ReadHeader(patch, patchSize, oldSize, newSize, h)) return false;
    if (!HasStage(h.version)) return Decode(old, h, patch + kHeaderSize, patch + patchSize, out);
    // The stage rewrites OLD: a copy of it.
    std::unique_ptr<std::uint8_t[]> copy(new (std::nothrow) std::uint8_t[oldSize + 1]);
    if (!copy) return false;
    std::memcpy(copy.get(), old, oldSize);
    return ApplyPatchInPlace(copy.get(), oldSize, patch, patchSize, out, newSize);
}
