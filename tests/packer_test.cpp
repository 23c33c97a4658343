// The packer: suffix array and rank set, round trips through the decoder,
// conformance and least size of the containers, the integrity record, and
// the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/decoder.h"
#include "engine/payload_format.h"
#include "kit/exceptions.h"
#include "kit/stream.h"
#include "tools/packer/checksum_record.h"
#include "tools/packer/file_system.h"
#include "tools/packer/cli.h"
#include "tools/packer/optimal_parse.h"
#include "tools/packer/rank_set.h"
#include "tools/packer/suffix_array.h"
#include "tests/container_builder.h"
#include "tests/stub_builder.h"
#include "tools/packer/pe_resources.h"

#ifndef _WIN32
#include <sys/stat.h>

#include <thread>
#endif

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// ---- Inputs -------------------------------------------------------------

Bytes RandomBytes(std::size_t n, std::uint32_t seed, int alphabet = 256) {
    std::mt19937 rng(seed);
    Bytes b(n);
    // Each byte is 'a' plus a value below `alphabet`, kept to 8 bits. With the default 256 the sum
    // wraps, so every byte value can occur; with 2 only 'a' and 'b' do. A fixed seed makes every
    // input the same on each run.
    for (auto& c : b) c = std::uint8_t('a' + rng() % unsigned(alphabet));
    return b;
}

Bytes RunOf(std::size_t n, std::uint8_t value) { return Bytes(n, value); }

// A random block of `period` bytes, repeated.
Bytes Periodic(std::size_t n, std::size_t period, std::uint32_t seed) {
    Bytes block = RandomBytes(period, seed);
    Bytes b(n);
    // `period` must not be zero. Byte i copies block[i % period], so with period 3 the output is
    // b0 b1 b2 b0 b1 b2 ...
    for (std::size_t i = 0; i < n; ++i) b[i] = block[i % period];
    return b;
}

// Words from a small vocabulary with spaces and line breaks.
Bytes Text(std::size_t n, std::uint32_t seed) {
    static const char* const kWords[] = {"the", "update", "file", "of", "installer", "version", "and",
                                         "a", "folder", "to", "is", "setup", "program", "data", "in"};
    std::mt19937 rng(seed);
    std::string s;
    // Whole words are appended until there are at least n bytes, then the string is cut to exactly
    // n, so the last word may be cut off. About one word in nine is followed by ".\n" instead of a
    // space.
    while (s.size() < n) {
        s += kWords[rng() % std::size(kWords)];
        s += rng() % 9 == 0 ? ".\n" : " ";
    }
    return Bytes(s.begin(), s.begin() + std::ptrdiff_t(n));
}

// Random bytes in which copies from exactly the given distances, of the
// given lengths, keep appearing.
Bytes RepeatsAt(std::size_t n, const std::vector<int>& distances, const std::vector<int>& lengths,
                std::uint32_t seed) {
    Bytes b = RandomBytes(n, seed);
    std::mt19937 rng(seed + 1);
    // Starting at the largest distance keeps every b[p - d] inside the buffer. The copy goes byte
    // by byte, so a distance shorter than the length repeats the bytes just written. For example,
    // d = 2 and len = 6 yields three copies of a two-byte pair.
    std::size_t p = std::size_t(*std::max_element(distances.begin(), distances.end()));
    while (p < n) {
        const std::size_t d = std::size_t(distances[rng() % distances.size()]);
        const std::size_t len = std::size_t(lengths[rng() % lengths.size()]);
        for (std::size_t i = 0; i < len && p < n; ++i, ++p) b[p] = b[p - d];
        // Each copy is followed by 1 to 40 untouched random bytes, so the next copy starts at a
        // fresh place.
        p += 1 + rng() % 40;
    }
    return b;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes ReadFile(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    // The extra parentheses make this a variable initialised from two iterators rather than a
    // function declaration. A file that cannot be opened reads as empty.
    return Bytes((std::istreambuf_iterator<char>(f)), {});
}

// Windows executables that Wine installs, smallest first; none elsewhere.
std::vector<fs::path> WindowsBinaries() {
    std::vector<std::pair<std::uintmax_t, fs::path>> found;
    for (const char* dir :
         {"/usr/lib/x86_64-linux-gnu/wine/x86_64-windows", "/usr/lib/x86_64-linux-gnu/wine/i386-windows"}) {
        std::error_code ec;
        // Errors are reported through `ec` and simply end the scan, so a missing folder adds
        // nothing rather than throwing.
        for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
            const std::string ext = it->path().extension().string();
            if ((ext == ".exe" || ext == ".dll") && it->is_regular_file(ec))
                found.emplace_back(it->file_size(ec), it->path());
        }
    }
    // The pairs sort by size first, so `paths` runs from smallest to largest, with ties broken by
    // path.
    std::sort(found.begin(), found.end());
    std::vector<fs::path> paths;
    for (auto& f : found) paths.push_back(f.second);
    return paths;
}

// ---- Containers ---------------------------------------------------------

Bytes Decode(const Bytes& container) {
    TReadOnlyMemoryStream source(container.data(), container.size());
    TMemoryStream destination;
    // The whole container is decoded in memory, and the output is moved out of the destination
    // stream.
    DecodePayload(source, destination);
    return destination.TakeBytes();
}

// What a walk over a container's tokens found; `error` is empty when the
// container conforms: header fields right, every token within the stream
// and within the bytes produced before it, the last one ending exactly at
// the decoded length, and no byte left over (not even an empty flag byte).
struct Walk {
    std::string error;
    std::int64_t tokens = 0, tokenBytes = 0;
    // Each token costs one flag bit plus 8 bits per byte it occupies. The unused bits of a last,
    // partly filled flag byte are not counted, so the stream length is ceil(Bits() / 8).
    std::int64_t Bits() const { return 8 * tokenBytes + tokens; }
};

Walk WalkContainer(const Bytes& c) {
    Walk w;
    if (c.size() < std::size_t(payload::kHeaderSize)) return w.error = "short header", w;
    const payload::Header header = payload::Header::Read(c.data());
    const std::int64_t n = header.tokenStreamLength, l = header.decodedLength;
    // Bytes 12 to 15 of the header must be zero; the checks below validate the rest of the header.
    if (c[12] || c[13] || c[14] || c[15]) return w.error = "bytes 12..15 not zero", w;
    if (n != std::int64_t(c.size()) - payload::kHeaderSize) return w.error = "N is not the stream length", w;
    if (l < 0) return w.error = "negative L", w;
    std::size_t at = payload::kHeaderSize;
    std::int64_t produced = 0;
    unsigned flags = 0;
    int left = 0;
    auto take = [&](std::int64_t k) {
        if (std::int64_t(c.size() - at) < k) return false;
        at += std::size_t(k);
        w.tokenBytes += k;
        return true;
    };
    // The walk stops as soon as the decoded length is reached. With L = 0 no flag byte is read,
    // and the check after the loop then requires the stream to be empty.
    while (produced < l) {
        if (left == 0) {
            if (at == c.size()) return w.error = "stream ends early", w;
            flags = c[at++];
            left = 8;
        }
        // Each flag byte covers the next eight tokens, most significant bit first. A set bit marks
        // a coded token; a clear bit marks one literal byte.
        const bool coded = flags & 0x80;
        flags <<= 1;
        --left;
        ++w.tokens;
        // Even a literal needs one byte, so the first byte of every token must be present before
        // it is read.
        if (at == c.size()) return w.error = "token past the stream", w;
        const unsigned e = c[at];
        std::int64_t count = 1, dist = 0, size = 1;
        // A literal run: five bits of e give a count of 9 to 40. The token takes its own byte plus
        // that many literal bytes.
        if (coded && e < 0x80 && (e & 3) == 3) {
            count = ((e >> 2) & 31) + 9;
            size = 1 + count;
        } else if (coded && e < 0x80) {
            // A short copy in one byte: the distance is 1 to 32 and the count is 2 to 4. A count
            // field of 3 is taken by the run form above.
            dist = (e >> 2) + 1;
            count = (e & 3) + 2;
        } else if (coded && e < 0xC0) {
            if (at + 1 >= c.size()) return w.error = "token past the stream", w;
            // A near copy in two bytes: six bits of e and the high nibble of the next byte give a
            // distance of 1 to 1024. The low nibble gives a count of 3 to 18.
            dist = ((e & 0x3F) << 4 | c[at + 1] >> 4) + 1;
            count = (c[at + 1] & 15) + 3;
            size = 2;
        } else if (coded) {
            if (at + 2 >= c.size()) return w.error = "token past the stream", w;
            const unsigned g = c[at + 2];
            // A far copy in three bytes: a 14-bit distance of 1 to 16384. The third byte gives
            // counts 3 to 256 for values 0 to 253, then 1024 for 254 and 4096 for 255.
            dist = ((e & 0x3F) << 8 | c[at + 1]) + 1;
            count = g < 254 ? g + 3 : g == 254 ? 1024 : 4096;
            size = 3;
        }
        // Literals and runs keep dist = 0, so only copies can fail the distance check that
        // follows.
        if (!take(size)) return w.error = "token past the stream", w;
        if (dist > produced) return w.error = "distance before the start", w;
        produced += count;
        // A token that overshoots L is an error even when the stream holds more bytes, because the
        // decoded length must be met exactly.
        if (produced > l) return w.error = "last token ends past L", w;
    }
    if (at != c.size()) return w.error = "bytes left after the last token", w;
    return w;
}

// Packs, checks the container and decodes it back; returns the container.
Bytes ExpectRoundTrip(const Bytes& input, const std::string& name) {
    SCOPED_TRACE(name);
    // The container is produced in memory; the checks below cover its layout, its header and its
    // decoded bytes.
    const Bytes container = PackContainer(input.data(), input.size());
    const Walk walk = WalkContainer(container);
    EXPECT_EQ(walk.error, "");
    const payload::Header header = payload::Header::Read(container.data());
    EXPECT_EQ(header.signature[0], 'O');
    EXPECT_EQ(header.signature[1], 'V');
    EXPECT_EQ(header.decodedLength, std::int32_t(input.size()));
    const Bytes decoded = Decode(container);
    EXPECT_EQ(decoded.size(), input.size());
    EXPECT_TRUE(decoded == input);
    return container;
}

// ---- Exhaustive reference -----------------------------------------------

// The fewest token bits for the input, by trying every distance at every
// position and every count each token form allows. The common lengths of
// position p with every earlier q are kept in one row, updated from the row
// of p + 1 as the positions are visited from the end.
std::int64_t ReferenceBits(const Bytes& d) {
    const std::int64_t n = std::int64_t(d.size());
    std::vector<std::int64_t> cost(std::size_t(n) + 1, 0);
    std::vector<std::int32_t> row(std::size_t(n) + 1, 0);  // row[q] = common length of q and p
    // cost[p] is the fewest bits for d[p..n), so positions are visited from the end. row[q + 1]
    // still holds the common length of q + 1 and p + 1 from the previous pass. A mismatch at q and
    // p resets the value to 0.
    for (std::int64_t p = n - 1; p >= 0; --p) {
        // The window spans 16384 bytes, the largest distance a far copy can express.
        const std::int64_t first = std::max<std::int64_t>(0, p - 16384);
        for (std::int64_t q = first; q < p; ++q) {
            const std::size_t i = std::size_t(q);
            row[i] = d[i] == d[std::size_t(p)] ? 1 + row[i + 1] : 0;
        }

        std::int64_t shortMax = 0, nearMax = 0, farMax = 0;
        for (std::int64_t dist = 1; dist <= p - first; ++dist) {
            const std::int64_t h = row[std::size_t(p - dist)];
            // Only the longest usable common length is kept per token form. A match of length h
            // also allows every shorter count, so each count up to the maximum is reachable. The
            // caps are 4 for short copies, 18 for near copies and 4096 for far copies.
            if (dist <= 32) shortMax = std::max(shortMax, std::min<std::int64_t>(h, 4));
            if (dist <= 1024) nearMax = std::max(nearMax, std::min<std::int64_t>(h, 18));
            farMax = std::max(farMax, std::min<std::int64_t>(h, 4096));
        }
        auto at = [&](std::int64_t c) { return cost[std::size_t(p + c)]; };
        // A literal is always possible and costs 9 bits: one flag bit and one byte. A run costs 9
        // + 8c bits. Short, near and far copies cost 9, 17 and 25 bits.
        std::int64_t best = 9 + at(1);
        for (std::int64_t c = 9; c <= 40 && p + c <= n; ++c) best = std::min(best, 9 + 8 * c + at(c));
        for (std::int64_t c = 2; c <= shortMax; ++c) best = std::min(best, 9 + at(c));
        for (std::int64_t c = 3; c <= nearMax; ++c) best = std::min(best, 17 + at(c));
        // Far counts above 256 exist only as 1024 and 4096. A longer common length therefore still
        // allows 1024 or 4096, but nothing else between 257 and 4095.
        for (std::int64_t c = 3; c <= farMax; ++c)
            if (c <= 256 || c == 1024 || c == 4096) best = std::min(best, 25 + at(c));
        cost[std::size_t(p)] = best;
    }
    return cost[0];
}

void ExpectLeastSize(const Bytes& input, const std::string& name) {
    SCOPED_TRACE(name);
    const Bytes container = ExpectRoundTrip(input, name);
    const std::int64_t bits = ReferenceBits(input);
    // The packer must reach the exhaustive minimum exactly, and its container must be only the
    // header plus those bits rounded up to bytes.
    EXPECT_EQ(WalkContainer(container).Bits(), bits);
    EXPECT_EQ(std::int64_t(container.size()), payload::kHeaderSize + (bits + 7) / 8);
}

// ---- Suffix array and rank set ------------------------------------------

TEST(SuffixArray, AgreesWithSortingEverySuffix) {
    // The words grow as b becomes b + a with Fibonacci lengths, stopping at the first length of
    // 3000 or more (4181). This gives a highly repetitive text.
    auto fibonacci = [] {
        std::string a = "a", b = "ab";
        while (b.size() < 3000) a = std::exchange(b, b + a);
        return Bytes(b.begin(), b.end());
    };
    const std::vector<std::pair<std::string, Bytes>> cases = {
        {"empty", {}},
        {"one byte", {7}},
        {"mississippi", Bytes{'m', 'i', 's', 's', 'i', 's', 's', 'i', 'p', 'p', 'i'}},
        {"run", RunOf(1500, 0)},
        {"two-letter period", Periodic(1500, 2, 1)},
        {"fibonacci word", fibonacci()},
        {"random, 2 letters", RandomBytes(2000, 2, 2)},
        {"random, 4 letters", RandomBytes(2000, 3, 4)},
        {"random bytes", RandomBytes(2000, 4)},
        {"bytes 255 and 0", Concat({RunOf(300, 255), RunOf(5, 0), RunOf(300, 255), RandomBytes(50, 5)})},
        {"text", Text(2000, 6)},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        const Bytes& s = text;
        std::vector<std::int32_t> expected(s.size());
        for (std::size_t i = 0; i < s.size(); ++i) expected[i] = std::int32_t(i);
        std::sort(expected.begin(), expected.end(), [&s](std::int32_t a, std::int32_t b) {
            // A suffix that is a prefix of a longer one sorts first, which is the order
            // BuildSuffixArray must reproduce.
            return std::lexicographical_compare(s.begin() + a, s.end(), s.begin() + b, s.end());
        });
        EXPECT_EQ(BuildSuffixArray(s.data(), s.size()), expected);
    }
}

TEST(RankSet, NeighboursAgreeWithAnOrderedSet) {
    // The bounds sit at and just past 64, 64² and 64³, plus a larger bound, so every boundary is
    // crossed in both directions.
    for (std::size_t bound : {1u, 64u, 65u, 4096u, 4097u, 262145u, 300000u}) {
        SCOPED_TRACE(bound);
        RankSet set(bound);
        std::set<std::uint32_t> reference;
        std::mt19937 rng{std::uint32_t(bound)};
        for (int i = 0; i < 20000; ++i) {
            // Values cluster in a few places so words and levels both empty out.
            const std::uint32_t x = std::uint32_t((rng() % 4 * bound / 4 + rng() % 200) % bound);
            // About a third of the steps erase, a third insert and a third only query. Above and
            // Below are strict neighbours, and -1 means there is none.
            if (rng() % 3 == 0) {
                set.Erase(x);
                reference.erase(x);
            } else if (rng() % 2 == 0) {
                set.Insert(x);
                reference.insert(x);
            }
            auto above = reference.upper_bound(x);
            auto below = reference.lower_bound(x);
            ASSERT_EQ(set.Above(x), above == reference.end() ? -1 : std::int64_t(*above));
            // Below(x) is compared with the element just before lower_bound(x), that is, the
            // largest value strictly less than x.
            ASSERT_EQ(set.Below(x), below == reference.begin() ? -1 : std::int64_t(*std::prev(below)));
        }
    }
}

// ---- Round trips --------------------------------------------------------

TEST(PackerRoundTrip, SyntheticInputs) {
    // Runs of 4097, 20000 and 70001 exceed the 4096-byte count limit, so they need several copy
    // tokens.
    std::vector<std::pair<std::string, Bytes>> cases = {
        {"empty", {}},
        {"one byte", {0x5A}},
        {"run of 100", RunOf(100, 'x')},
        {"run of 4097", RunOf(4097, 0)},
        {"run of 20000", RunOf(20000, 0xFF)},
        {"run of 70001", RunOf(70001, 1)},
        {"period 1000", Periodic(30000, 1000, 1)},
        {"period 5000", Periodic(40000, 5000, 2)},
        {"period 20000", Periodic(60000, 20000, 3)},
        {"random", RandomBytes(100000, 4)},
        {"random, 2 letters", RandomBytes(50000, 5, 2)},
        {"text", Text(200000, 6)},
        // Over the decoder's 2 MiB flush threshold, in several kinds.
        {"mixed 3 MB", Concat({RandomBytes(700000, 7), RunOf(600000, 0), Periodic(900000, 3000, 8),
                               Text(900000, 9)})},
    };
    // Periods 1 to 40 step across the edge of short-copy reach at distance 32.
    for (std::size_t period = 1; period <= 40; ++period)
        cases.push_back({"period " + std::to_string(period), Periodic(3000, period, std::uint32_t(period))});
    for (const auto& [name, input] : cases) ExpectRoundTrip(input, name);
}

TEST(PackerRoundTrip, WindowsExecutables) {
    const std::vector<fs::path> all = WindowsBinaries();
    if (all.empty()) GTEST_SKIP() << "no Windows executables under /usr/lib/x86_64-linux-gnu/wine";
    // The smallest, two from the middle, and the largest up to 1.5 MB.
    std::vector<fs::path> picked = {all.front(), all[all.size() / 3], all[all.size() / 2]};
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (fs::file_size(*it) <= 1500000) {
            picked.push_back(*it);
            break;
        }
    for (const fs::path& path : picked) {
        const Bytes input = ReadFile(path);
        const Bytes container = ExpectRoundTrip(input, path.string());
        // Real executables must shrink, not just survive the round trip.
        EXPECT_LT(container.size(), input.size()) << path;
    }
}

// ---- Least size ---------------------------------------------------------

TEST(PackerLeastSize, HandCountedInputs) {
    const Bytes abc = {'a', 'b', 'c', 'a', 'b', 'c'};
    Bytes distinct(41);
    // The values i * 5 for i below 41 run from 0 to 200 and are all distinct. No copy can apply,
    // so only literals and runs compete.
    for (std::size_t i = 0; i < distinct.size(); ++i) distinct[i] = std::uint8_t(i * 5);
    const struct {
        const char* name;
        Bytes input;
        // For example, "abcabc" costs three 9-bit literals plus a 9-bit short copy of distance 3
        // and count 3. That is 36 bits, 5 bytes (flag 0x10, 'a', 'b', 'c', token 0x09), and 21
        // with the 16-byte header.
        std::size_t size;  // header + ceil(bits / 8)
    } cases[] = {
        {"empty", {}, 16},
        {"one literal: 9 bits", {'a'}, 18},
        {"literal + short(1, 3): 18 bits", RunOf(4, 'a'), 19},
        {"3 literals + short(3, 3): 36 bits", abc, 21},
        {"9 literals or a run: 81 bits", Bytes(distinct.begin(), distinct.begin() + 9), 27},
        {"run of 40: 329 bits", Bytes(distinct.begin(), distinct.begin() + 40), 58},
        {"run of 40 + literal: 338 bits", distinct, 59},
        {"literal + far(1, 4096): 34 bits", RunOf(4097, 'a'), 21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExpectRoundTrip(c.input, c.name).size(), c.size);
        EXPECT_EQ(std::size_t(payload::kHeaderSize + (ReferenceBits(c.input) + 7) / 8), c.size);
    }
}

TEST(PackerLeastSize, MatchesExhaustiveSearch) {
    const std::vector<std::pair<std::string, Bytes>> cases = {
        {"random", RandomBytes(2000, 11)},
        {"random, 2 letters", RandomBytes(2500, 12, 2)},
        {"random, 5 letters", RandomBytes(2500, 13, 5)},
        {"text", Text(3000, 14)},
        {"run of 5000", RunOf(5000, 0)},
        {"runs and noise", Concat({RunOf(300, 1), RandomBytes(20, 15), RunOf(1100, 1), RandomBytes(30, 16),
                                   RunOf(257, 2), Periodic(600, 3, 17)})},
        {"period 3", Periodic(2000, 3, 18)},
        {"period 33", Periodic(2000, 33, 19)},
        {"period 100", Periodic(3000, 100, 20)},
        {"distances 32 and 33", RepeatsAt(3000, {32, 33}, {2, 3, 4, 5, 6}, 21)},
        {"distances 1024 and 1025", RepeatsAt(4000, {1024, 1025}, {3, 4, 17, 18, 19, 40}, 22)},
        {"distances 16384 and 16385, long counts",
         RepeatsAt(24000, {16384, 16385, 2000},
                   {3, 18, 19, 255, 256, 257, 1023, 1024, 1025, 4095, 4096, 4097}, 23)},
    };
    for (const auto& [name, input] : cases) ExpectLeastSize(input, name);
}

TEST(PackerLeastSize, WindowsExecutableSlices) {
    const std::vector<fs::path> all = WindowsBinaries();
    if (all.empty()) GTEST_SKIP() << "no Windows executables under /usr/lib/x86_64-linux-gnu/wine";
    const Bytes exe = ReadFile(all[all.size() / 2]);
    ASSERT_GT(exe.size(), 12000u);
    // The three slices come from the start, the middle and the end. The size check keeps every
    // slice within the file.
    for (std::size_t at : {std::size_t(0), exe.size() / 2, exe.size() - 4000}) {
        const Bytes slice(exe.begin() + std::ptrdiff_t(at), exe.begin() + std::ptrdiff_t(at + 4000));
        ExpectLeastSize(slice, all[all.size() / 2].string() + " at " + std::to_string(at));
    }
}

TEST(PackerLimits, RefusesInputsTheHeaderCannotDescribe) {
    // The header stores the decoded length as a 32-bit signed value, so INT_MAX is the largest
    // packable size.
    EXPECT_NO_THROW(RequirePackableSize(INT_MAX));
    EXPECT_THROW(RequirePackableSize(std::uint64_t(INT_MAX) + 1), Exception);
    // Refused before any byte is read: the buffer is far smaller than claimed.
    const std::uint8_t one = 0;
    // The buffer holds one byte, so this passes only if the size is refused before any read.
    EXPECT_THROW(PackContainer(&one, std::size_t(INT_MAX) + 1), Exception);
}

// ---- Integrity record ---------------------------------------------------

TEST(ChecksumRecord, HoldsLengthThenCrc32) {
    // This is the standard CRC-32 check value. The record stores the length, then the CRC, each as
    // four little-endian bytes.
    const std::string check = "123456789";  // CRC-32 0xCBF43926
    const auto record = MakeChecksumRecord(reinterpret_cast<const std::uint8_t*>(check.data()), check.size());
    EXPECT_EQ(Bytes(record.begin(), record.end()), (Bytes{9, 0, 0, 0, 0x26, 0x39, 0xF4, 0xCB}));
    const payload::ChecksumRecord read = payload::ChecksumRecord::Read(record.data());  // what the updater sees
    EXPECT_EQ(read.decodedLength, 9);
    EXPECT_EQ(read.crc32, 0xCBF43926u);
    const auto empty = MakeChecksumRecord(nullptr, 0);
    // An empty input gives length 0 and CRC 0, so the record is eight zero bytes.
    EXPECT_EQ(Bytes(empty.begin(), empty.end()), Bytes(8, 0));
}

// ---- Command line -------------------------------------------------------

class PackerCommandLine : public ::testing::Test {
protected:
    void SetUp() override {
        // A random number plus the test's name keeps each test's folder apart from other tests and
        // other runs.
        dir_ = fs::temp_directory_path() /
               ("packer_test_" + std::to_string(std::random_device{}()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        // Cleanup errors are ignored so that a failed removal does not fail the test.
        fs::remove_all(dir_, ec);
    }

    std::string PathOf(const std::string& name) const { return (dir_ / name).u8string(); }

    void Write(const std::string& name, const Bytes& bytes) const {
        std::ofstream f(dir_ / name, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    int Run(const std::vector<std::string>& args) {
        // Both streams are cleared, so each Run's output stands alone.
        out_.str("");
        err_.str("");
        return RunPacker(args, out_, err_, false);
    }

    fs::path dir_;
    std::ostringstream out_, err_;
};

TEST_F(PackerCommandLine, PackUnpackAndInfo) {
    const Bytes input = Concat({Text(40000, 30), RandomBytes(5000, 31)});
    Write("in.bin", input);
    // The packed file must match PackContainer's output byte for byte, and the checksum file must
    // match MakeChecksumRecord.
    ASSERT_EQ(Run({"pack", PathOf("in.bin"), PathOf("out.ov"), "--checksum", PathOf("out.sum")}), 0) << err_.str();
    const Bytes container = ReadFile(dir_ / "out.ov");
    EXPECT_EQ(container, PackContainer(input.data(), input.size()));
    const auto record = MakeChecksumRecord(input.data(), input.size());
    EXPECT_EQ(ReadFile(dir_ / "out.sum"), Bytes(record.begin(), record.end()));

    ASSERT_EQ(Run({"unpack", PathOf("out.ov"), PathOf("back.bin")}), 0) << err_.str();
    EXPECT_TRUE(ReadFile(dir_ / "back.bin") == input);

    ASSERT_EQ(Run({"info", PathOf("out.ov")}), 0) << err_.str();
    const std::string info = out_.str();
    EXPECT_NE(info.find("OV"), std::string::npos) << info;
    // `info` must report the token stream length (the container less its 16-byte header), the
    // decoded length and a percentage.
    EXPECT_NE(info.find(std::to_string(container.size() - 16) + " bytes"), std::string::npos) << info;
    EXPECT_NE(info.find(std::to_string(input.size()) + " bytes"), std::string::npos) << info;
    EXPECT_NE(info.find('%'), std::string::npos) << info;
}

TEST_F(PackerCommandLine, WrongUsageShowsUsageAndExitsTwo) {
    // The cases cover missing arguments, an option without its value, an unknown option, an extra
    // argument and an unknown verb; each must exit with 2 and print the usage.
    const std::vector<std::vector<std::string>> cases = {
        {}, {"pack"}, {"pack", "a"}, {"pack", "a", "b", "--checksum"}, {"pack", "a", "b", "--sum", "c"},
        {"unpack", "a"}, {"info"}, {"info", "a", "b"}, {"squeeze", "a", "b"},
    };
    for (const auto& args : cases) {
        EXPECT_EQ(Run(args), 2) << args.size();
        EXPECT_NE(err_.str().find("usage: packer pack IN OUT"), std::string::npos);
    }
}

TEST_F(PackerCommandLine, FailuresNameTheFileAndExitOne) {
    Write("in.bin", Text(1000, 40));
    Bytes container = PackContainer(Text(1000, 40).data(), 1000);
    // The header still claims the full stream, so cutting 10 bytes makes the container unreadable.
    container.resize(container.size() - 10);  // cut short
    Write("cut.ov", container);
    const struct {
        std::vector<std::string> args;
        std::string named;
    } cases[] = {
        {{"pack", PathOf("missing.bin"), PathOf("out.ov")}, PathOf("missing.bin")},
        {{"pack", PathOf("in.bin"), PathOf("no/such/dir/out.ov")}, PathOf("no/such/dir/out.ov")},
        {{"pack", PathOf("in.bin"), PathOf("out.ov"), "--checksum", PathOf("no/dir/s")}, PathOf("no/dir/s")},
        {{"unpack", PathOf("cut.ov"), PathOf("back.bin")}, PathOf("cut.ov")},
        {{"info", PathOf("missing.ov")}, PathOf("missing.ov")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.named);
        EXPECT_EQ(Run(c.args), 1);
        const std::string err = err_.str();
        // The message must start with "packer: ", then the path, then ": ", and it must be exactly
        // one line.
        EXPECT_EQ(err.rfind("packer: " + c.named + ": ", 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    EXPECT_FALSE(fs::exists(dir_ / "back.bin")) << "a failed unpack leaves no output";
}

// Every file of the test's folder with its bytes: what a refused command must leave as it was.
std::map<std::string, Bytes> Snapshot(const fs::path& dir) {
    std::map<std::string, Bytes> files;
    // Directories get an empty entry, so a folder made or removed also changes the snapshot.
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file()) files[entry.path().lexically_relative(dir).u8string()] = ReadFile(entry.path());
        else files[entry.path().lexically_relative(dir).u8string()] = {};
    return files;
}

Bytes Program() { return BuildStub({false, true, false, false, 3, {}, {}, {}}); }

TEST_F(PackerCommandLine, RefusalsLeaveEveryFileAsItWas) {
    const Bytes text = Text(3000, 50);
    Write("in.bin", text);
    Write("empty.bin", {});
    Write("keep.bin", RandomBytes(100, 51));
    Write("c.ovk", PackContainer(text.data(), text.size()));
    Bytes bad = PackContainer(text.data(), text.size());
    bad.resize(bad.size() - 20);
    Write("bad.ovk", bad);
    Write("game.exe", Program());
    Write("stub.exe", BuildStub({false, true, false, false, 2, StubForms(), {}, {}}));
    Write("readme.txt", Text(500, 52));
    StubShape dll{false, true, false, false, 2, {}, {}, {}};
    dll.dll = true;
    Write("game.dll", BuildStub(dll));
    fs::create_directories(dir_ / "sub");
    // Hard links may be unsupported. The linked-file case runs only when the link was made.
    const bool linked = [&] {
        std::error_code ec;
        fs::create_hard_link(dir_ / "c.ovk", dir_ / "sub" / "link.ovk", ec);
        return !ec;
    }();

    const struct {
        std::vector<std::string> args;
        std::string named;
        std::string cause;
    } cases[] = {
        {{"unpack", PathOf("c.ovk"), PathOf("c.ovk")}, PathOf("c.ovk"), "is the same file as"},
        {{"unpack", PathOf("c.ovk"), PathOf("sub/../c.ovk")}, PathOf("sub/../c.ovk"), "is the same file as"},
        {{"unpack", PathOf("bad.ovk"), PathOf("keep.bin")}, PathOf("bad.ovk"), ""},
        {{"pack", PathOf("in.bin"), PathOf("in.bin")}, PathOf("in.bin"), "is the same file as"},
        {{"pack", PathOf("in.bin"), PathOf("out.ovk"), "--checksum", PathOf("out.ovk")}, PathOf("out.ovk"),
         "is the same file as " + PathOf("out.ovk")},
        {{"pack", PathOf("in.bin"), PathOf("keep.bin"), "--checksum", PathOf("in.bin")}, PathOf("in.bin"),
         "is the same file as"},
        {{"pack", PathOf("empty.bin"), PathOf("keep.bin")}, PathOf("empty.bin"), "is empty"},
        {{"pack", PathOf("sub"), PathOf("keep.bin")}, PathOf("sub"), "is a directory"},
        {{"pack", PathOf("in.bin"), PathOf("sub")}, PathOf("sub"), "exists and is not a regular file"},
        {{"setup", PathOf("game.exe"), PathOf("stub.exe"), "--stub", PathOf("stub.exe")}, PathOf("stub.exe"),
         "is the same file as"},
        {{"setup", PathOf("game.exe"), PathOf("game.exe"), "--stub", PathOf("stub.exe")}, PathOf("game.exe"),
         "is the same file as"},
        {{"setup", PathOf("empty.bin"), PathOf("keep.bin"), "--stub", PathOf("stub.exe")}, PathOf("empty.bin"),
         "is empty"},
        {{"setup", PathOf("readme.txt"), PathOf("keep.bin"), "--stub", PathOf("stub.exe")}, PathOf("readme.txt"),
         "is not a Windows program (no MZ/PE headers)"},
        {{"setup", PathOf("game.dll"), PathOf("keep.bin"), "--stub", PathOf("stub.exe")}, PathOf("game.dll"),
         "is a DLL or driver"},
        {{"setup", PathOf("game.exe"), PathOf("keep.bin"), "--stub", PathOf("game.exe")}, PathOf("game.exe"),
         "is not a SETUP stub"},
        {{"setup", PathOf("game.exe"), PathOf("keep.bin"), "--stub", PathOf("readme.txt")}, PathOf("readme.txt"),
         "is not a Windows executable"},
    };
    // The snapshot is taken once. Every refusal must leave all files, including a target such as
    // keep.bin, exactly as they were.
    const auto before = Snapshot(dir_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.args[2]);
        EXPECT_EQ(Run(c.args), 1);
        const std::string err = err_.str();
        // An empty cause checks only that the message starts by naming the file.
        EXPECT_EQ(err.rfind("packer: " + c.named + ": " + c.cause, 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_TRUE(Snapshot(dir_) == before) << "a file was changed, made or left behind";
    }
    if (linked) {
        EXPECT_EQ(Run({"unpack", PathOf("c.ovk"), PathOf("sub/link.ovk")}), 1);
        EXPECT_NE(err_.str().find("is the same file as"), std::string::npos) << err_.str();
        EXPECT_TRUE(Snapshot(dir_) == before);
    }
}

TEST_F(PackerCommandLine, OutputsReplaceTheirTargetsWhole) {
    const Bytes text = Text(20000, 60);
    Write("in.bin", text);
    // The old target is longer than the new output, so any leftover tail would show in the byte
    // comparison.
    Write("out.ovk", RandomBytes(50000, 61));  // longer than the new output
    ASSERT_EQ(Run({"pack", PathOf("in.bin"), PathOf("out.ovk")}), 0) << err_.str();
    EXPECT_EQ(ReadFile(dir_ / "out.ovk"), PackContainer(text.data(), text.size()));
    // Unpacking over the original input must also replace it whole.
    ASSERT_EQ(Run({"unpack", PathOf("out.ovk"), PathOf("in.bin")}), 0) << err_.str();
    EXPECT_TRUE(ReadFile(dir_ / "in.bin") == text);
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir_)) files += entry.is_regular_file();
    // Only in.bin and out.ovk may remain.
    EXPECT_EQ(files, 2u) << "no temporary file is left";
}

TEST_F(PackerCommandLine, SetupMakesAProgramCarryingThePayload) {
    const Bytes game = Program();
    Write("game.exe", game);
    // Both stub forms must end up carrying the program as the RT_RCDATA resource "EXE" and its
    // checksum record as "EXESUM".
    for (bool pe32Plus : {false, true}) {
        SCOPED_TRACE(pe32Plus ? "PE32+" : "PE32");
        Write("stub.exe", BuildStub({pe32Plus, true, false, false, 2, StubForms(), {}, {}}));
        ASSERT_EQ(Run({"setup", PathOf("game.exe"), PathOf("SETUP.exe"), "--stub", PathOf("stub.exe")}), 0)
            << err_.str();
        const Bytes image = ReadFile(dir_ / "SETUP.exe");
        const ResourceTree tree = ReadResources(image, ReadPeLayout(image));
        // The decoded "EXE" resource must equal the program, and "EXESUM" must hold its record.
        const ResourceLeaf* exe = tree.Find(ResourceKey::Id(kRtRcData), ResourceKey::Name("EXE"));
        const ResourceLeaf* sum = tree.Find(ResourceKey::Id(kRtRcData), ResourceKey::Name("EXESUM"));
        ASSERT_TRUE(exe && sum);
        EXPECT_TRUE(Decode(exe->data) == game);
        const auto record = MakeChecksumRecord(game.data(), game.size());
        EXPECT_EQ(sum->data, Bytes(record.begin(), record.end()));
    }
}

// A container whose token stream ends exactly at the end of a page of the
// file, its last group eight literal runs of 40 bytes: decoding that group
// reads past the stream into the decoder's spare bytes, which lie beyond
// the file's last page. The header claims more output than the stream
// holds, so the decode then fails, as for a damaged container.
TEST_F(PackerCommandLine, AContainerEndingAtAPageBoundaryIsReadSafely) {
    TokenWriter tokens;
    const std::vector<std::uint8_t> literals(8, 'x'), run(40, 'y');
    // 234 groups of eight literals (9 bytes each), then 6 groups of eight
    // runs (329 bytes each): 4080 bytes, 4096 with the header.
    for (int group = 0; group < 234; ++group) tokens.Literals(literals);
    for (int token = 0; token < 6 * 8; ++token) tokens.Run(run);
    // The size assertion confirms the arithmetic: 234 × 9 = 2106 bytes plus 6 × (1 + 8 × 41) =
    // 1974 bytes.
    const Bytes container = tokens.Container(1 << 20);
    ASSERT_EQ(container.size(), 4096u);
    Write("page.ovk", container);
    // The decode must fail with exit 1, name the file, and leave no output.
    EXPECT_EQ(Run({"unpack", PathOf("page.ovk"), PathOf("out.bin")}), 1);
    EXPECT_NE(err_.str().find(PathOf("page.ovk")), std::string::npos) << err_.str();
    EXPECT_FALSE(fs::exists(dir_ / "out.bin"));
}

#ifndef _WIN32
// A mapped file reads back whole, followed by its spare bytes as zeros,
// where it ends inside a page and where it ends on a page's last byte.
// What cannot be mapped is left to be read.
TEST(MappedInput, HoldsTheFileAndZerosAfterIt) {
    const fs::path dir = fs::temp_directory_path() / "packer_test_mapped";
    fs::remove_all(dir);
    fs::create_directories(dir);
    constexpr std::size_t kSpare = payload::kSpareInputBytes;
    // The sizes sit just below, at and just above one page, and at several whole pages.
    for (std::size_t size : {std::size_t(1), std::size_t(4095), std::size_t(4096), std::size_t(4097), std::size_t(3 * 4096)}) {
        SCOPED_TRACE(size);
        const Bytes bytes = RandomBytes(size, int(size));
        const fs::path path = dir / "input";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(size));
        const MappedInput mapped(path.string(), kSpare);
        ASSERT_TRUE(mapped.Mapped());
        ASSERT_EQ(mapped.Size(), size);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), mapped.Data()));
        // Every one of the kSpare bytes after the data must read as zero.
        EXPECT_EQ(std::count(mapped.Data() + size, mapped.Data() + size + kSpare, 0), std::ptrdiff_t(kSpare));
    }
    std::ofstream(dir / "empty");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    // An empty file, a named pipe, a missing path and a directory are all left unmapped.
    for (const char* name : {"empty", "pipe", "missing", "."}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(MappedInput((dir / name).string(), kSpare).Mapped());
    }
    fs::remove_all(dir);
}

// Inputs that are pipes are read to their end: a named pipe given to pack
// or to unpack, written in pieces as a pipe delivers them.
TEST_F(PackerCommandLine, PipesAreReadToTheirEnd) {
    const Bytes text = Concat({Text(80000, 70), RandomBytes(20000, 71)});
    const Bytes container = PackContainer(text.data(), text.size());
    struct Case {
        const char* verb;
        const Bytes& sent;
    } cases[] = {{"pack", text}, {"unpack", container}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verb);
        const std::string fifo = PathOf(std::string(c.verb) + ".pipe");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        // Opening a pipe for writing waits for a reader, so the writer must run on its own thread
        // while Run opens the pipe. Closing the stream when the thread ends gives the reader its
        // end of input.
        std::thread writer([&] {
            std::ofstream f(fifo, std::ios::binary);
            // The bytes go in 4096-byte pieces, so the reader receives the input over several
            // reads.
            for (std::size_t at = 0; at < c.sent.size(); at += 4096)
                f.write(reinterpret_cast<const char*>(c.sent.data() + at),
                        std::streamsize(std::min<std::size_t>(4096, c.sent.size() - at)));
        });
        const int status = Run({c.verb, fifo, PathOf("out")});
        writer.join();
        ASSERT_EQ(status, 0) << err_.str();
        const Bytes written = ReadFile(dir_ / "out");
        // A packed output is decoded before comparing; an unpacked output is compared directly.
        EXPECT_TRUE((std::string(c.verb) == "pack" ? Decode(written) : written) == text);
    }
}
#endif

}  // namespace
