// The payload decoder: token forms, write sequence, failures, hostile input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <random>
#include <string>

#include "container_builder.h"
#include "decoder.h"
#include "exceptions.h"
#include "recording_stream.h"
#include "stream.h"

// The largest single allocation made while `tracking` is set, to show what
// a decode reserves.
static bool tracking = false;
// Replaced global allocation: while tracking is set, each operator new records the largest request
// so far, which AHugeClaimedLengthFailsWithoutReservingIt reads afterwards.
static std::size_t largestAllocation = 0;
void* operator new(std::size_t n) {
    if (tracking && n > largestAllocation) largestAllocation = n;
    // A zero-byte request asks malloc for one byte, because operator new must return a distinct
    // non-null pointer even for size 0, and malloc(0) may return null.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Array allocations go through the single-object form, so they are tracked as well.
void* operator new[](std::size_t n) { return operator new(n); }
// The replaced operator new allocates with malloc, so free is its match; GCC
// judges free against the standard operator new when it inlines these.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
// Every delete form calls free, matching the malloc in operator new; leaving one form to the
// standard library would pair allocator and deallocator wrongly.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;
// 1 << 20 = 1048576, the block size the expected write lists below are built from.
constexpr long kMiB = 1 << 20;

struct Decoded {
    Bytes bytes;
    std::vector<long> writes;
};

// Decodes a container that must succeed and returns the output bytes together with the length of
// each write the recording stream saw.
Decoded Decode(const Bytes& container) {
    TReadOnlyMemoryStream source(container.data(), container.size());
    RecordingStream destination;
    EXPECT_EQ(DecodePayload(source, destination), DecodeResult::kDecoded);
    return {destination.bytes, destination.writes};
}

// How a decode that must fail fails: the decoder finds the container
// malformed, or the source holds fewer bytes than the header claims (the
// stream's own read error). Either way nothing is written.
enum class Failure { kNone, kMalformed, kSourceShort };

// Returns kNone when the decode succeeds, kMalformed when the decoder reports it, and kSourceShort
// when the source stream throws its read error. Any other exception propagates out.
Failure FailureOf(const Bytes& container) {
    TReadOnlyMemoryStream source(container.data(), container.size());
    RecordingStream destination;
    Failure failure = Failure::kNone;
    try {
        if (DecodePayload(source, destination) == DecodeResult::kMalformed) failure = Failure::kMalformed;
    } catch (const EReadError& e) {
        EXPECT_STREQ(e.what(), "ストリームからの読み込みエラー");
        failure = Failure::kSourceShort;
    }
    // Checked on every path, success included, so a failing decode that had already flushed part
    // of its output is caught.
    EXPECT_TRUE(destination.writes.empty()) << "wrote before failing";
    return failure;
}

Bytes Repeat(std::uint8_t b, std::size_t n) { return Bytes(n, b); }
// Bytes first, first + 1, and so on, wrapping modulo 256; Seq(251) gives 1 through 251.
Bytes Seq(std::size_t n, std::uint8_t first = 1) {
    Bytes v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = std::uint8_t(first + i);
    return v;
}
Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct TokenCase {
    const char* name;
    TokenWriter tokens;
    Bytes expected;
};

// 16384 bytes of history with a marker pattern, so a far match of distance
// 16384 copies known bytes.
TokenWriter History16K() {
    TokenWriter w;
    for (int i = 0; i < 16384; ++i) w.Literal(std::uint8_t(i * 7));
    return w;
}
Bytes History16KBytes() {
    Bytes v(16384);
    for (int i = 0; i < 16384; ++i) v[i] = std::uint8_t(i * 7);
    return v;
}
// Repeats period cyclically up to n bytes: period {38, 39, 40} with n = 18 gives that triple six
// times.
Bytes Periodic(const Bytes& period, std::size_t n) {
    Bytes v;
    while (v.size() < n) v.push_back(period[v.size() % period.size()]);
    return v;
}

std::vector<TokenCase> TokenCases() {
    const Bytes h = History16KBytes();
    std::vector<TokenCase> cases = {
        {"flag 00 and eight literals", TokenWriter().Literals(Seq(8)), Seq(8)},
        {"run code 03 is nine literals", TokenWriter().Run(Seq(9)), Seq(9)},
        {"run code 7F is forty literals", TokenWriter().Run(Seq(40)), Seq(40)},
        {"short 00 after X: X three times", TokenWriter().Literal('X').Coded({0x00}), Bytes{'X', 'X', 'X'}},
        {"short 7E is distance 32 count 4", TokenWriter().Literals(Seq(32)).Coded({0x7E}), Cat(Seq(32), Seq(4))},
        {"short 06 after A B repeats ABAB", TokenWriter().Literals({'A', 'B'}).Coded({0x06}),
         Bytes{'A', 'B', 'A', 'B', 'A', 'B'}},
        {"near BF FF is distance 1024 count 18", TokenWriter().Literals(Periodic(Seq(251), 1024)).Coded({0xBF, 0xFF}),
         Cat(Periodic(Seq(251), 1024), Seq(18))},
        {"near 80 00 is distance 1 count 3", TokenWriter().Literal('Z').Coded({0x80, 0x00}), Repeat('Z', 4)},
        {"far distance 1 count 4096 after one byte", TokenWriter().Literal('Q').Far(1, 4096), Repeat('Q', 4097)},
        {"run of 40 then overlapping near match", TokenWriter().Run(Seq(40)).Near(3, 18),
         Cat(Seq(40), Periodic({38, 39, 40}, 18))},
    };
    // Far FF FF g: distance 16384, the count table of g.
    for (auto [g, count] : {std::pair{0, 3}, {252, 255}, {253, 256}, {254, 1024}, {255, 4096}}) {
        // With exactly 16384 bytes behind it, a distance-16384 copy starts at the first history
        // byte. Copying byte by byte, it repeats h from its start for count bytes.
        Bytes want = Cat(h, Periodic(h, std::size_t(count)));
        TokenWriter w = History16K();
        // 0xFF 0xFF sets all fourteen distance bits: ((0xFF & 63) << 8 | 0xFF) + 1 = 16384. g
        // picks the count: g + 3 below 254, 1024 at 254 and 4096 at 255.
        w.Coded({0xFF, 0xFF, std::uint8_t(g)});
        cases.push_back({"far FF FF g", w, want});
    }
    return cases;
}

TEST(Decoder, EachTokenFormDecodesAsDescribed) {
    for (auto& c : TokenCases()) {
        SCOPED_TRACE(c.name);
        // The declared decoded length is the expected size, so decoding ends exactly at the case's
        // last token.
        auto container = c.tokens.Container(std::int32_t(c.expected.size()));
        EXPECT_EQ(Decode(container).bytes, c.expected);
    }
}

TEST(Decoder, EmptyContainerWritesNothing) {
    auto d = Decode(TokenWriter().Container(0));
    EXPECT_TRUE(d.writes.empty());
}

TEST(Decoder, NegativeDecodedLengthDecodesNothing) {
    // 0x80000000 read as int32 is INT32_MIN; a negative decoded length must produce no write even
    // though eight literal tokens follow.
    auto d = Decode(TokenWriter().Literals(Seq(8)).Container(std::int32_t(0x80000000u)));
    EXPECT_TRUE(d.writes.empty());
}

TEST(Decoder, StopsOnTheDecodedLengthAndIgnoresTheRest) {
    // L reached after the third token of a group: the remaining flag bits and
    // the bytes after it (here garbage that would be malformed) are ignored.
    TokenWriter w;
    // Literals 1, 2 and Short(1, 2) make 1, 2, 2, 2, reaching L = 4. The far code FF FF FF would
    // reach 16384 back into only 4 bytes of history.
    w.Literals({1, 2}).Short(1, 2).Coded({0xFF, 0xFF, 0xFF}).Literal(9);
    auto d = Decode(w.Container(4));
    EXPECT_EQ(d.bytes, (Bytes{1, 2, 2, 2}));
    // The whole output arrives in a single write of 4.
    EXPECT_EQ(d.writes, (std::vector<long>{4}));
}

TEST(Decoder, TrailingFlagByteAfterAFullLastGroupIsOptional) {
    TokenWriter w;
    // Seven literals and one short match fill all eight flag bits; Short(1, 3) repeats the 7,
    // giving 7 + 3 = 10 bytes.
    w.Literals(Seq(7)).Short(1, 3);
    Bytes want = Cat(Seq(7), Repeat(7, 3));
    EXPECT_EQ(Decode(w.Container(10)).bytes, want);
    // The extra zero flag byte is counted in N by Container, yet the output must stay the same.
    w.TrailingFlag();
    EXPECT_EQ(Decode(w.Container(10)).bytes, want);
}

TEST(Decoder, AnOvershootingLastTokenIsWrittenWhole) {
    // L is 100, but the far token brings the output to 4097; the whole token is written in one
    // write rather than cut at L.
    auto d = Decode(TokenWriter().Literal('a').Far(1, 4096).Container(100));
    EXPECT_EQ(d.bytes, Repeat('a', 4097));
    EXPECT_EQ(d.writes, (std::vector<long>{4097}));
}

TEST(Decoder, WriteSequenceDependsOnlyOnTheDecodedLength) {
    struct Case {
        long length;
        std::vector<long> writes;
    };
    // The expected lists follow one pattern: while at least 2 MiB remains, 1 MiB is written, and
    // the rest goes in one last write. For 5000000, three 1 MiB writes leave 5000000 - 3145728 =
    // 1854272.
    const Case cases[] = {
        {1, {1}},
        {2 * kMiB - 1, {2 * kMiB - 1}},
        {2 * kMiB, {kMiB, kMiB}},
        {3 * kMiB + 5, {kMiB, kMiB, kMiB + 5}},
        {5000000, {kMiB, kMiB, kMiB, 1854272}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        // RunOf codes the length as one literal plus far matches of distance 1, so even 5000000
        // bytes need only a few thousand tokens.
        auto d = Decode(TokenWriter().RunOf('r', c.length).Container(std::int32_t(c.length)));
        EXPECT_EQ(d.writes, c.writes);
        EXPECT_EQ(long(d.bytes.size()), c.length);
        EXPECT_EQ(d.bytes, Repeat('r', std::size_t(c.length)));
    }
}

TEST(Decoder, MatchesReachBackAcrossAFlush) {
    // 2 MiB + 100 bytes of a 1000-byte period, each period copied with a far
    // match of distance 1000, so matches straddle the 1 MiB block moves.
    Bytes period(1000);
    std::mt19937 rng(7);
    for (auto& b : period) b = std::uint8_t(rng());
    TokenWriter w;
    w.Literals(period);
    long total = 1000;
    const long length = 2 * kMiB + 100;
    // Each step copies up to 256 bytes from 1000 back, the far form's largest plain count. A
    // remainder below that form's minimum of 3 is written as a single literal taken from the
    // period.
    while (total < length) {
        long c = std::min(256L, length - total);
        if (c < 3) {
            w.Literal(period[total % 1000]);
            c = 1;
        } else
            w.Far(1000, unsigned(c));
        total += c;
    }
    auto d = Decode(w.Container(std::int32_t(length)));
    EXPECT_EQ(d.bytes, Periodic(period, std::size_t(length)));
    // By the write pattern above, 2 MiB + 100 bytes come out as 1 MiB, then 1 MiB + 100. The far
    // matches next to each block move must still read the bytes from before it.
    EXPECT_EQ(d.writes, (std::vector<long>{kMiB, kMiB + 100}));
}

TEST(Decoder, ShortDestinationRaisesTheWriteErrorKeepingEarlierBlocks) {
    const long length = 5000000;
    auto container = TokenWriter().RunOf('w', length).Container(std::int32_t(length));
    TReadOnlyMemoryStream source(container.data(), container.size());
    // The destination holds 2 MiB + 10 bytes. The test expects the third 1 MiB write to be
    // attempted and recorded with only 10 of its bytes kept, and the stream's write error to reach
    // the caller.
    RecordingStream destination(2 * kMiB + 10);
    try {
        DecodePayload(source, destination);
        FAIL() << "no error";
    } catch (const EWriteError& e) {
        EXPECT_STREQ(e.what(), "ストリームへの書き込みエラー");
    }
    EXPECT_EQ(destination.writes, (std::vector<long>{kMiB, kMiB, kMiB}));
    EXPECT_EQ(destination.bytes, Repeat('w', 2 * kMiB + 10));
}

TEST(Decoder, ACutContainerFailsBeforeWritingAnything) {
    auto full = TokenWriter().Literals(Seq(20)).Short(4, 4).Container(24);
    // Every prefix shorter than the whole container, including those too short for the 16-byte
    // header, must end in the source's read error with nothing written, never in a malformed
    // report.
    for (std::size_t keep = 0; keep < full.size(); ++keep) {
        SCOPED_TRACE(keep);
        EXPECT_EQ(FailureOf(Bytes(full.begin(), full.begin() + long(keep))), Failure::kSourceShort);
    }
}

TEST(Decoder, MalformedContainersAreReportedSo) {
    struct Case {
        const char* name;
        Bytes container;
    };
    // Each container is inconsistent with its own header. Literals({1, 2}) with L = 3 needs a
    // third token after the bytes end at N. RunOf(5, 16383) leaves 16383 bytes, one short of
    // distance 16384. For the last case, 0x7FFFFF01 + 256 = 0x80000001, which is past INT32_MAX.
    const Case cases[] = {
        {"literal past N", TokenWriter().Literals({1, 2}).Container(3)},
        {"literal run past N", TokenWriter().Coded({0x7F}).Literal(1).Container(40)},
        {"near match missing its second byte", TokenWriter().Literal(1).Coded({0x80}).Container(4)},
        {"far match missing its third byte", TokenWriter().Literal(1).Coded({0xC0, 0x00}).Container(5)},
        {"flag byte past N after a full group", TokenWriter().Literals(Seq(8)).Container(9)},
        {"distance before the first byte", TokenWriter().Literal(1).Short(2, 2).Container(3)},
        {"match at the very start", TokenWriter().Far(1, 3).Container(3)},
        {"far distance past the history", TokenWriter().RunOf(5, 16383).Far(16384, 3).Container(16386)},
        {"negative N", TokenWriter().Literals(Seq(4)).Container(4, -5)},
        {"N + 256 overflows", TokenWriter().Literals(Seq(4)).Container(4, std::int32_t(0x7FFFFF01))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FailureOf(c.container), Failure::kMalformed);
    }
}

TEST(Decoder, AHugeClaimedLengthFailsWithoutReservingIt) {
    // Twelve literals take 14 token bytes (two flag bytes), so the container is 16 + 14 = 30 bytes
    // while its header claims N = 2147483000. The decode must hit the read error without ever
    // allocating more than 4 MiB at once.
    Bytes container = TokenWriter().Literals(Seq(12)).Container(12, 2147483000);
    ASSERT_EQ(container.size(), 30u);
    largestAllocation = 0;
    tracking = true;
    EXPECT_EQ(FailureOf(container), Failure::kSourceShort);
    tracking = false;
    EXPECT_LE(largestAllocation, std::size_t(4 * kMiB));
}

// A literal, step-by-step decoder with bounds checks, for differential tests:
// returns false where the container is malformed.
bool ReferenceDecode(const Bytes& c, Bytes& out) {
    // Every fault here ends in false; unlike the stream decoder, this does not tell a short source
    // apart from a malformed container.
    if (c.size() < std::size_t(payload::kHeaderSize)) return false;
    const payload::Header header = payload::Header::Read(c.data());
    const std::int32_t n = header.tokenStreamLength, l = header.decodedLength;
    if (n < 0 || c.size() < 16 + std::size_t(n)) return false;
    std::size_t ip = 16, end = 16 + std::size_t(n);
    // take reads only inside the N token bytes, so any flag or token byte past N fails the decode.
    auto take = [&](std::uint8_t& b) {
        if (ip >= end) return false;
        b = c[ip++];
        return true;
    };
    std::uint8_t flags = 0;
    int bits = 0;
    // Runs until the output reaches L: a negative L decodes nothing, and a last token may
    // overshoot L.
    while (std::int64_t(out.size()) < l) {
        if (bits == 0) {
            if (!take(flags)) return false;
            bits = 8;
        }
        std::uint8_t e, f, g;
        if (!take(e)) return false;
        // Flag bits are read from the most significant bit down and shifted left after each token;
        // a clear bit means one literal byte.
        if (!(flags & 0x80)) {
            out.push_back(e);
        } else if (e < 0x80 && (e & 3) == 3) {
            for (int i = 0; i < ((e >> 2) & 31) + 9; ++i) {
                if (!take(f)) return false;
                out.push_back(f);
            }
        } else {
            unsigned dist, count;
            if (e < 0x80) {
                // Short form: 0x7E gives distance (0x7E >> 2) + 1 = 32 and count (0x7E & 3) + 2 =
                // 4.
                dist = (e >> 2) + 1;
                count = (e & 3) + 2;
            } else if (e < 0xC0) {
                if (!take(f)) return false;
                // Near form: ten distance bits come from e and the top of f, and four count bits
                // from f. BF FF gives distance 1024 and count 18.
                dist = ((e & 63) << 4 | f >> 4) + 1;
                count = (f & 15) + 3;
            } else {
                if (!take(f) || !take(g)) return false;
                dist = ((e & 63) << 8 | f) + 1;
                // Far form: fourteen distance bits, up to 16384. g below 254 gives g + 3, at most
                // 256, while 254 and 255 select 1024 and 4096.
                count = g < 254 ? g + 3u : g == 254 ? 1024u : 4096u;
            }
            if (dist > out.size()) return false;
            // Copying one byte at a time lets a match overlap its own output, so distance 1
            // repeats the last byte count times.
            for (unsigned i = 0; i < count; ++i) out.push_back(out[out.size() - dist]);
        }
        flags = std::uint8_t(flags << 1);
        --bits;
    }
    return true;
}

// Random token streams: mostly well-formed with every form and distance
// class, sometimes cut or corrupted. The decoder must agree with the
// reference byte for byte, or both must call the container malformed.
TEST(Decoder, AgreesWithAStepByStepReferenceOnRandomContainers) {
    std::mt19937 rng(12345);
    auto pick = [&](unsigned lo, unsigned hi) { return lo + unsigned(rng() % (hi - lo + 1)); };
    for (int round = 0; round < 300; ++round) {
        TokenWriter w;
        long produced = 0;
        // The last 20 of the 300 rounds allow up to 20000 tokens, so their outputs can run to
        // megabytes.
        const int tokens = int(pick(1, round < 280 ? 400 : 20000));
        for (int t = 0; t < tokens; ++t) {
            unsigned form = pick(0, 9);
            // Distances are capped by the bytes produced so far and by the far form's 16384, so
            // undamaged streams stay well formed; with no history yet, every token is a literal.
            unsigned back = unsigned(std::min<long>(produced, 16384));
            if (form <= 3 || back == 0) {
                w.Literal(std::uint8_t(rng()));
                produced += 1;
            } else if (form == 4) {
                Bytes r(pick(9, 40));
                for (auto& b : r) b = std::uint8_t(rng());
                w.Run(r);
                produced += long(r.size());
            } else if (form == 5) {
                unsigned c = pick(2, 4);
                w.Short(pick(1, std::min(back, 32u)), c);
                produced += c;
            } else if (form == 6) {
                unsigned c = pick(3, 18);
                w.Near(pick(1, std::min(back, 1024u)), c);
                produced += c;
            } else {
                // Forms 7 and 8 draw plain far counts from 3 to 256, and form 9 draws one of the
                // two table counts, 1024 or 4096.
                unsigned c = form == 9 ? (rng() % 2 ? 1024 : 4096) : pick(3, 256);
                w.Far(pick(1, back), c);
                produced += c;
            }
        }
        Bytes container = w.Container(std::int32_t(produced));
        // Damage 0 cuts the container anywhere, even inside the header. Damage 1 overwrites one
        // token byte. Damage 2 rebuilds it with L raised by 1 to 5000, so the tokens run out
        // first. Values 3 to 9 leave it intact. A damaged container may still be valid, and the
        // reference decides.
        unsigned damage = pick(0, 9);
        if (damage == 0)
            container.resize(pick(0, unsigned(container.size())));
        else if (damage == 1)
            container[pick(16, unsigned(container.size() - 1))] = std::uint8_t(rng());
        else if (damage == 2)
            w.Container(std::int32_t(produced + pick(1, 5000))).swap(container);

        Bytes want;
        bool ok = ReferenceDecode(container, want);
        TReadOnlyMemoryStream source(container.data(), container.size());
        RecordingStream destination;
        // The same container in memory, followed by spare bytes of any value.
        Bytes inMemory = container;
        // The memory decoder is given container.size() as the length, so the 0xA5 spare bytes
        // after it must not change any result.
        inMemory.resize(container.size() + payload::kSpareInputBytes, 0xA5);
        RecordingStream fromMemory;
        SCOPED_TRACE(round);
        if (ok) {
            ASSERT_EQ(DecodePayload(source, destination), DecodeResult::kDecoded);
            ASSERT_EQ(destination.bytes, want);
            ASSERT_EQ(DecodePayloadFromMemory(inMemory.data(), container.size(), fromMemory), DecodeResult::kDecoded);
            // Both decoders must make the same sequence of writes, not just produce the same
            // bytes.
            ASSERT_EQ(fromMemory.writes, destination.writes);
            ASSERT_EQ(fromMemory.bytes, want);
        } else {
            // From a stream, a token stream cut short is the stream's read
            // error; in memory every fault is the decoder's report.
            bool failed = true;
            try {
                failed = DecodePayload(source, destination) == DecodeResult::kMalformed;
            } catch (const EReadError&) {
            }
            EXPECT_TRUE(failed);
            EXPECT_EQ(DecodePayloadFromMemory(inMemory.data(), container.size(), fromMemory), DecodeResult::kMalformed);
            // On failure the stream decode and the memory decode must still leave identical write
            // records.
            EXPECT_EQ(fromMemory.writes, destination.writes);
        }
    }
}

}  // namespace
