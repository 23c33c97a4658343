// The payload decoder. One token routine serves two loops: a fast loop that
// checks input and output room once per flag group, and an exact tail loop
// that checks every token. Malformed input can never make either loop read or
// write outside its buffers: a token that needs bytes past the token stream,
// or a distance reaching before the first decoded byte, ends the decoding
// with DecodeResult::kMalformed. The decoder reports; its users say.
#include "decoder.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

#include "payload_format.h"
#include "stream.h"

namespace {

using namespace payload;
using Bytes = std::unique_ptr<std::uint8_t[]>;

// The token stream plus kSpareInputBytes zeros, which absorb the fast
// copies' over-reads. A header can claim up to 2 GiB; to never reserve memory
// for bytes the source does not hold, a large stream is read in chunks that
// double the buffer, so what is reserved stays within twice what was read.
Bytes ReadTokenStream(TStream& source, std::size_t n) {
    constexpr std::size_t kFirstChunk = 1 << 20;
    std::size_t have = std::min(n, kFirstChunk);
    Bytes buffer(new std::uint8_t[have + kSpareInputBytes]);
    source.ReadBuffer(buffer.get(), have);
    while (have < n) {
        std::size_t grow = std::min(n, have * 2);
        Bytes bigger(new std::uint8_t[grow + kSpareInputBytes]);
        std::memcpy(bigger.get(), buffer.get(), have);
        buffer = std::move(bigger);
        source.ReadBuffer(buffer.get() + have, grow - have);
        have = grow;
    }
    std::memset(buffer.get() + n, 0, kSpareInputBytes);
    return buffer;
}

inline void Copy8(std::uint8_t* to, const std::uint8_t* from) { std::memcpy(to, from, 8); }
inline void Copy16(std::uint8_t* to, const std::uint8_t* from) { std::memcpy(to, from, kPatternCopyBytes); }

// A literal run in one fixed-size copy, whatever its count: the bytes past
// the run are overwritten by the tokens that follow.
inline void CopyRun(std::uint8_t* to, const std::uint8_t* from) {
    static_assert(kRunCopyBytes == 3 * 16);
    Copy16(to, from);
    Copy16(to + 16, from + 16);
    Copy16(to + 32, from + 32);
}

// For a distance below 16: the smallest multiple of it that is at least 16.
struct PeriodSteps {
    std::uint8_t step[16];
    constexpr PeriodSteps() : step() {
        for (unsigned d = 1; d < 16; ++d) step[d] = std::uint8_t(d * ((16 + d - 1) / d));
    }
};
inline constexpr PeriodSteps kPeriodSteps{};

// Appends count bytes, each a copy of the byte dist positions before it, as a
// byte-by-byte copy would. May write up to 15 bytes past the end; the output
// buffer keeps far more than that free behind the write position.
inline void CopyMatch(std::uint8_t* to, unsigned dist, unsigned count) {
    std::uint8_t* const end = to + count;
    const std::uint8_t* from = to - dist;
    if (dist >= 16) {
        do {
            Copy16(to, from);
            to += 16;
            from += 16;
        } while (to < end);
        return;
    }
    // The first 16 bytes, then the period repeated in 16-byte copies from a
    // multiple of dist at least 16 back.
    if (dist == 1) {
        std::memset(to, from[0], 16);  // a run of one byte is a fill
    } else if (dist >= 8) {
        Copy8(to, from);
        Copy8(to + 8, from + 8);
    } else {
        for (int i = 0; i < 16; ++i) to[i] = from[i];
    }
    to += 16;
    const unsigned step = kPeriodSteps.step[dist];
    while (to < end) {
        Copy16(to, to - step);
        to += 16;
    }
}

// A 16-byte block whose source may overlap its destination: all 16 bytes
// are loaded before any is stored, four at a time (on i686 smaller than the
// plain 16-byte copy, whose overlap would be undefined; a 16-byte buffer
// instead cost SETUP.exe 60 bytes).
inline void Move16(std::uint8_t* to, const std::uint8_t* from) {
    std::uint32_t a, b, c, d;
    std::memcpy(&a, from, 4);
    std::memcpy(&b, from + 4, 4);
    std::memcpy(&c, from + 8, 4);
    std::memcpy(&d, from + 12, 4);
    std::memcpy(to, &a, 4);
    std::memcpy(to + 4, &b, 4);
    std::memcpy(to + 8, &c, 4);
    std::memcpy(to + 12, &d, 4);
}

// A match whose source lies wholly before its destination, or at least 16
// bytes back, can be copied in whole 16-byte blocks: the first two blocks
// hold every match of up to 32 bytes. Nearer than 16 bytes (count <= dist <
// 16) a block's source overlaps what it writes, past count: those bytes are
// overwritten by the tokens that follow.
inline bool CopiesInBlocks(unsigned dist, unsigned count) { return dist >= 16 || dist >= count; }

inline void CopyMatchFast(std::uint8_t* to, unsigned dist, unsigned count) {
    if (CopiesInBlocks(dist, count)) {
        static_assert(kMatchCopyBytes == 2 * 16);
        Move16(to, to - dist);
        Move16(to + 16, to - dist + 16);
        if (count > unsigned(kMatchCopyBytes)) CopyMatch(to + kMatchCopyBytes, dist, count - kMatchCopyBytes);
    } else {
        CopyMatch(to, dist, count);
    }
}

// Far-match counts by their third byte g.
struct FarCounts {
    std::uint16_t count[256];
    void Fill() {
        for (int g = 0; g < 256; ++g)
            count[g] = std::uint16_t(g < 254 ? g + kFarMinCount : g == 254 ? kFarCount254 : kFarCount255);
    }
};
FarCounts farCounts;  // filled with the group shapes (FillTables)

// How a match token's first byte e shapes its distance and count, as a
// table, so the fast loop decodes all three match forms with the same few
// operations and no branch on the form (which form comes next is as good as
// random in real data). With f and g the bytes after e:
//   distance = distBase + ((f >> fShift) & fDistMask)
//   count    = countBase + (f & fCountMask) + (far count of g & gCountMask)
struct MatchForm {
    std::uint16_t distBase;    // the bits of e, already shifted, plus 1
    std::uint16_t gCountMask;  // all ones for a far match, else 0
    std::uint8_t fShift, fDistMask, countBase, fCountMask;
    std::uint8_t size;  // token bytes: 1, 2 or 3
};

struct MatchForms {
    MatchForm form[256];
    void Fill() {
        for (unsigned e = 0; e < 256; ++e) {
            MatchForm& m = form[e];
            if (e < kNearFirstByte) {  // short; literal runs never read their entry
                const auto distBase = std::uint16_t((e >> kShortCountBits) + 1);
                const auto countBase = std::uint8_t((e & kShortCountMask) + kShortMinCount);
                m = {distBase, 0, 0, 0, countBase, 0, 1};
            } else if (e < kFarFirstByte) {  // near
                const auto distBase = std::uint16_t(((e & kHighDistanceMask) << kNearLowDistanceBits) + 1);
                constexpr std::uint8_t kLowDistanceMask = (1u << kNearLowDistanceBits) - 1;
                m = {distBase, 0, kNearCountBits, kLowDistanceMask, kNearMinCount, kNearCountMask, 2};
            } else {  // far
                const auto distBase = std::uint16_t(((e & kHighDistanceMask) << kFarLowDistanceBits) + 1);
                constexpr std::uint8_t kLowDistanceMask = (1u << kFarLowDistanceBits) - 1;
                m = {distBase, 0xFFFF, 0, kLowDistanceMask, 0, 0, 3};
            }
        }
    }
};
MatchForms matchForms;  // filled with the group shapes (FillTables)

// Decodes one coded token (its flag bit was 1) at ip into op. Checked:
// every input byte is checked against iend; unchecked: the caller made sure
// the whole flag group lies within the token stream. Distances are always
// checked against the bytes in the output buffer. Returns false where the
// token is malformed.
template <bool kChecked>
inline bool CodedToken(const std::uint8_t*& ip, const std::uint8_t* iend, std::uint8_t*& op, const std::uint8_t* out) {
    if (kChecked && iend - ip < 1) return false;
    const unsigned e = *ip++;
    unsigned dist, count;
    if (IsLiteralRun(e)) {
        count = LiteralRunCount(e);
        if (kChecked && iend - ip < std::ptrdiff_t(count)) return false;
        CopyRun(op, ip);
        op += count;
        ip += count;
        return true;
    }
    const MatchForm& form = matchForms.form[e];
    if (kChecked && iend - ip < form.size - 1) return false;
    const unsigned f = form.size > 1 ? ip[0] : 0, g = form.size > 2 ? ip[1] : 0;
    ip += form.size - 1;
    dist = form.distBase + ((f >> form.fShift) & form.fDistMask);
    count = form.countBase + (f & form.fCountMask) + (farCounts.count[g] & form.gCountMask);
    if (std::ptrdiff_t(dist) > op - out) return false;
    CopyMatch(op, dist, count);
    op += count;
    return true;
}

// The coded token of the fast loop: its bytes lie within the group's input,
// so its three possible bytes are loaded at once. Returns false where the
// distance reaches before the first byte in the output buffer.
inline bool FastCodedToken(const std::uint8_t*& ip, std::uint8_t*& op, const std::uint8_t* out) {
    const unsigned e = ip[0], f = ip[1], g = ip[2];
    if (IsLiteralRun(e)) return CodedToken<false>(ip, nullptr, op, out);
    const MatchForm& form = matchForms.form[e];
    const unsigned dist = form.distBase + ((f >> form.fShift) & form.fDistMask);
    const unsigned count = form.countBase + (f & form.fCountMask) + (farCounts.count[g] & form.gCountMask);
    ip += form.size;
    if (std::ptrdiff_t(dist) > op - out) return false;
    CopyMatchFast(op, dist, count);
    op += count;
    return true;
}

// Literals are copied eight at a time, as many as a group holds; the bytes
// past the real ones are overwritten by what follows.
inline void CopyLiterals(std::uint8_t* to, const std::uint8_t* from) {
    static_assert(kGroupTokens == 8);
    Copy8(to, from);
}

// A group's flag byte read ahead of its tokens: how many coded tokens it
// holds, and how many literals come before each of them and after the
// last. With these known when the group starts, where each coded token
// begins depends only on the tokens before it, not on picking the flag bits
// apart one by one as the group is decoded.
struct GroupShape {
    std::uint8_t coded;                       // 0..8
    std::uint8_t literals[kGroupTokens + 1];  // before coded token k; [coded]: after the last
};

using GroupShapes = GroupShape[256];

// Filled at the first decode rather than stored in the program, as the CRC
// tables are: 2.5 KB less of the updater's file, and 3 KB more with the
// match forms and far counts. Kept out of line, or the compiler would work
// the tables out itself and store them after all.
[[gnu::noinline]] void FillTables(GroupShapes& of) {
    matchForms.Fill();
    farCounts.Fill();
    for (int flags = 0; flags < 256; ++flags) {
        GroupShape& shape = of[flags];
        int literals = 0, coded = 0;
        for (int bit = kGroupTokens - 1; bit >= 0; --bit) {
            if (flags >> bit & 1) {
                shape.literals[coded++] = std::uint8_t(literals);
                literals = 0;
            } else {
                ++literals;
            }
        }
        shape.literals[coded] = std::uint8_t(literals);
        shape.coded = std::uint8_t(coded);
    }
}

GroupShapes groupShapes;  // zero-initialised, so it takes no room in the file

const GroupShapes& GroupShapesTable() {
    static const bool filled = (FillTables(groupShapes), true);  // once, whatever the threads
    (void)filled;
    return groupShapes;
}

class Decoder {
public:
    Decoder(const std::uint8_t* in, std::int32_t n, std::int32_t l, TStream& dst)
        : ip_(in), iend_(in + n), want_(l), out_(new std::uint8_t[kOutputBufferSize]), op_(out_.get()), dst_(dst) {}

    DecodeResult Run() {
        if (!FastLoop() || !TailLoop()) return DecodeResult::kMalformed;
        while (Pending() >= kFlushThreshold) Flush();
        dst_.WriteBuffer(out_.get(), std::size_t(Pending()));
        return DecodeResult::kDecoded;
    }

private:
    std::int64_t Pending() const { return op_ - out_.get(); }
    std::int64_t Produced() const { return flushed_ + Pending(); }

    void Flush() {
        dst_.WriteBuffer(out_.get(), kBlockSize);
        std::size_t keep = static_cast<std::size_t>(Pending() - kBlockSize);
        std::memmove(out_.get(), out_.get() + kBlockSize, keep);
        op_ = out_.get() + keep;
        flushed_ += kBlockSize;
    }

    // Whole groups while each is sure to find its input in the token stream
    // and to end before the decoded length; the flush check follows a group,
    // which keeps the write sequence the same as a check after every token.
    // The positions live in locals so that stores through them cannot be
    // taken for changes of the members.
    bool FastLoop() {
        constexpr std::ptrdiff_t kGroupInput = 1 + kGroupTokens * kMaxTokenInput;
        constexpr std::int64_t kGroupOutput = kGroupTokens * kMaxTokenOutput;
        // Every group starts below the flush threshold.
        static_assert(kFlushThreshold + kGroupOutput + kRunCopyBytes <= kOutputBufferSize,
                      "a whole group must fit in the output buffer");
        static_assert(kRunCopyBytes <= kSpareInputBytes, "a group's copies must stay within the spare input");
        const std::uint8_t* ip = ip_;
        std::uint8_t* op = op_;
        std::uint8_t* const out = out_.get();
        const GroupShapes& shapes = GroupShapesTable();
        for (;;) {
            // Room for groups before the next flush or the end, whichever is first.
            const std::int64_t untilEnd = want_ - flushed_ - (op - out) - kGroupOutput;
            const std::int64_t untilFlush = kFlushThreshold - (op - out);
            const std::int64_t outputGroups = std::min(untilEnd, untilFlush + kGroupOutput - 1) / kGroupOutput;
            const std::int64_t inputGroups = (iend_ - ip) / kGroupInput;
            std::int64_t groups = std::min(outputGroups, inputGroups);
            if (untilEnd <= 0 || groups <= 0) break;
            while (groups-- > 0) {
                // Each step copies the literals up to the next coded token
                // (possibly none), then that token; the literals after the
                // last one end the group.
                const GroupShape& shape = shapes[*ip++];
                int k = 0;
                for (; k < shape.coded; ++k) {
                    CopyLiterals(op, ip);
                    op += shape.literals[k];
                    ip += shape.literals[k];
                    if (!FastCodedToken(ip, op, out)) return false;
                }
                CopyLiterals(op, ip);
                op += shape.literals[k];
                ip += shape.literals[k];
            }
            op_ = op;
            if (Pending() >= kFlushThreshold) Flush();
            op = op_;
        }
        ip_ = ip;
        op_ = op;
        return true;
    }

    // Token by token, with exact checks, until the decoded length is reached.
    bool TailLoop() {
        unsigned flags = 0;
        int left = 0;
        while (Produced() < want_) {
            if (left == 0) {
                if (iend_ - ip_ < 1) return false;
                flags = *ip_++;
                left = kGroupTokens;
            }
            if (flags & 0x80) {
                if (!CodedToken<true>(ip_, iend_, op_, out_.get())) return false;
            } else {
                if (iend_ - ip_ < 1) return false;
                *op_++ = *ip_++;
            }
            flags = (flags << 1) & 0xFF;
            --left;
            if (Pending() >= kFlushThreshold) Flush();
        }
        return true;
    }

    const std::uint8_t* ip_;
    const std::uint8_t* const iend_;
    const std::int64_t want_;
    Bytes out_;
    std::uint8_t* op_;
    std::int64_t flushed_ = 0;
    TStream& dst_;
};

}  // namespace

DecodeResult DecodePayload(TStream& source, TStream& destination) {
    std::uint8_t headerBytes[kHeaderSize];
    source.ReadBuffer(headerBytes, sizeof headerBytes);
    const Header header = Header::Read(headerBytes);
    const std::int32_t n = header.tokenStreamLength;
    if (n < 0 || n > INT_MAX - kSpareInputBytes) return DecodeResult::kMalformed;

    Bytes input = ReadTokenStream(source, static_cast<std::size_t>(n));
    return DecodeTokenStream(input.get(), n, header.decodedLength, destination);
}

DecodeResult DecodeTokenStream(const std::uint8_t* tokens, std::int32_t n, std::int32_t decodedLength,
                               TStream& destination) {
    return Decoder(tokens, n, decodedLength, destination).Run();
}
