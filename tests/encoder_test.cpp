// The container encoder: round trips through the decoder, conformance and
// least size of the containers against an exhaustive search, its limits,
// and the integrity record.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "crc32.h"
#include "encoder.h"
#include "exceptions.h"
#include "payload_format.h"
#include "step_reports.h"
#include "test_inputs.h"

namespace {

using namespace test_inputs;

// ---- Exhaustive reference -----------------------------------------------

// The fewest token bits for the input, by trying every distance at every
// position and every count each token form allows. The common lengths of
// position p with every earlier q are kept in one row, updated from the row
// of p + 1 as the positions are visited from the end.
std::int64_t ReferenceBits(const Bytes& d) {
    const std::int64_t n = std::int64_t(d.size());
    // cost[p] is the fewest token bits for d[p..n). cost[n] is 0, and each position takes the
    // cheapest first token plus the cost after it.
    std::vector<std::int64_t> cost(std::size_t(n) + 1, 0);
    std::vector<std::int32_t> row(std::size_t(n) + 1, 0);  // row[q] = common length of q and p
    // Positions are visited from the end, so cost[p + c] is already final when p is priced.
    for (std::int64_t p = n - 1; p >= 0; --p) {
        const std::int64_t first = std::max<std::int64_t>(0, p - 16384);
        // Ascending q matters: row[q + 1] still holds its common length with p + 1, and common(q,
        // p) = 1 + common(q + 1, p + 1) when d[q] equals d[p]. The window moves by one each pass,
        // so every entry read was set in the pass before. Common lengths may run past p, as
        // overlapping matches allow.
        for (std::int64_t q = first; q < p; ++q) {
            const std::size_t i = std::size_t(q);
            row[i] = d[i] == d[std::size_t(p)] ? 1 + row[i + 1] : 0;
        }

        std::int64_t shortMax = 0, nearMax = 0, farMax = 0;
        // For each form, finds the longest count any allowed distance supports: short up to
        // distance 32 and count 4, near up to 1024 and 18, far the whole 16384 window and 4096.
        // Any shorter count at the same distance is also possible.
        for (std::int64_t dist = 1; dist <= p - first; ++dist) {
            const std::int64_t h = row[std::size_t(p - dist)];
            if (dist <= 32) shortMax = std::max(shortMax, std::min<std::int64_t>(h, 4));
            if (dist <= 1024) nearMax = std::max(nearMax, std::min<std::int64_t>(h, 18));
            farMax = std::max(farMax, std::min<std::int64_t>(h, 4096));
        }
        auto at = [&](std::int64_t c) { return cost[std::size_t(p + c)]; };
        // Each token costs one flag bit plus its code bytes: a literal 1 + 8, a run 1 + 8 + 8c,
        // short 9, near 17, far 25.
        std::int64_t best = 9 + at(1);
        for (std::int64_t c = 9; c <= 40 && p + c <= n; ++c) best = std::min(best, 9 + 8 * c + at(c));
        for (std::int64_t c = 2; c <= shortMax; ++c) best = std::min(best, 9 + at(c));
        for (std::int64_t c = 3; c <= nearMax; ++c) best = std::min(best, 17 + at(c));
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
    EXPECT_EQ(WalkContainer(container).Bits(), bits);
    // The size is the header plus the token bits rounded up to whole bytes: 9 bits round up to 2,
    // so one literal gives 18.
    EXPECT_EQ(std::int64_t(container.size()), payload::kHeaderSize + (bits + 7) / 8);
}

// ---- Round trips --------------------------------------------------------

TEST(PackerRoundTrip, SyntheticInputs) {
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
        {"mixed 3 MB", Concat({RandomBytes(700000, 7), RunOf(600000, 0), Periodic(900000, 3000, 8), Text(900000, 9)})},
    };
    // Periods 1 to 40 put the repeat distance on both sides of the short form's limit of 32.
    for (std::size_t period = 1; period <= 40; ++period)
        cases.push_back({"period " + std::to_string(period), Periodic(3000, period, std::uint32_t(period))});
    for (const auto& [name, input] : cases) ExpectRoundTrip(input, name);
}

TEST(PackerRoundTrip, WindowsExecutables) {
    const std::vector<fs::path> all = WindowsBinaries();
    if (all.empty()) GTEST_SKIP() << "no Windows executables under /usr/lib/x86_64-linux-gnu/wine";
    // The smallest, two from the middle, and the largest up to 1.5 MB.
    std::vector<fs::path> picked = {all.front(), all[all.size() / 3], all[all.size() / 2]};
    // Scans from the back for the first file of at most 1,500,000 bytes.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (fs::file_size(*it) <= 1500000) {
            picked.push_back(*it);
            break;
        }
    for (const fs::path& path : picked) {
        const Bytes input = ReadFile(path);
        const Bytes container = ExpectRoundTrip(input, path.string());
        // Real executables must come out smaller than they went in.
        EXPECT_LT(container.size(), input.size()) << path;
    }
}

// ---- Least size ---------------------------------------------------------

TEST(PackerLeastSize, HandCountedInputs) {
    const Bytes abc = {'a', 'b', 'c', 'a', 'b', 'c'};
    Bytes distinct(41);
    // Bytes 0, 5, and so on up to 200 are all different, so no match is possible and only literals
    // and runs remain.
    for (std::size_t i = 0; i < distinct.size(); ++i) distinct[i] = std::uint8_t(i * 5);
    const struct {
        const char* name;
        Bytes input;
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
        // Checks the exhaustive reference against the hand count as well, e.g. 329 bits round up
        // to 42 bytes, and 16 + 42 = 58.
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
         RepeatsAt(24000, {16384, 16385, 2000}, {3, 18, 19, 255, 256, 257, 1023, 1024, 1025, 4095, 4096, 4097}, 23)},
    };
    // Inputs of a few thousand bytes keep the quadratic reference quick. The distance and count
    // lists put repeats at and just past each form's limits.
    for (const auto& [name, input] : cases) ExpectLeastSize(input, name);
}

TEST(PackerLeastSize, WindowsExecutableSlices) {
    const std::vector<fs::path> all = WindowsBinaries();
    if (all.empty()) GTEST_SKIP() << "no Windows executables under /usr/lib/x86_64-linux-gnu/wine";
    const Bytes exe = ReadFile(all[all.size() / 2]);
    // More than 12000 bytes keeps all three 4000-byte slices inside the file; the last slice ends
    // at the file's end.
    ASSERT_GT(exe.size(), 12000u);
    for (std::size_t at : {std::size_t(0), exe.size() / 2, exe.size() - 4000}) {
        const Bytes slice(exe.begin() + std::ptrdiff_t(at), exe.begin() + std::ptrdiff_t(at + 4000));
        ExpectLeastSize(slice, all[all.size() / 2].string() + " at " + std::to_string(at));
    }
}

TEST(PackerLimits, RefusesInputsTheHeaderCannotDescribe) {
    // INT_MAX bytes is the most the header's signed 32-bit length can state; one byte more must be
    // refused, with both numbers in the message.
    EXPECT_NO_THROW(RequirePackableSize(INT_MAX));
    try {
        RequirePackableSize(std::uint64_t(INT_MAX) + 1);
        ADD_FAILURE() << "no exception for INT_MAX + 1 bytes";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "the input has 2147483648 bytes, more than a container holds (2147483647)");
    }
    // Refused before any byte is read: the buffer is far smaller than claimed.
    const std::uint8_t one = 0;
    EXPECT_THROW(PackContainer(&one, std::size_t(INT_MAX) + 1), Exception);
}

// ---- Progress -----------------------------------------------------------

// Every step is reported in its order, from 0 rising to 1, more than at its
// ends where it goes over millions of positions; the container is the one
// packed without reports.
TEST(PackProgress, ReportsEachStepInItsOrderAndChangesNothing) {
    // Reports must arrive grouped by step in this order.
    const std::vector<PackStep> order = {PackStep::kSorting, PackStep::kMatching, PackStep::kParsing,
                                         PackStep::kCoding};
    const struct {
        std::string name;
        Bytes input;
        std::size_t least;  // reports of each step at the least
    } cases[] = {
        {"empty", {}, 2},
        {"one byte", {7}, 2},
        {"text", Text(100000, 3), 2},
        {"mixed 3 MB", Concat({Text(1500000, 4), RandomBytes(500000, 5), Periodic(1000000, 700, 6)}), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StepReports<PackStep> steps;
        const Bytes container = PackContainer(c.input.data(), c.input.size(),
                                              [&steps](PackStep step, double done) { steps.Add(step, done); });
        // Passing a progress callback must not change a single byte of the container.
        EXPECT_EQ(container, PackContainer(c.input.data(), c.input.size()));
        // Check yields a report count for each step, and each count must reach least.
        for (std::size_t count : steps.Check(order)) EXPECT_GE(count, c.least);
    }
}

// ---- Integrity record ---------------------------------------------------

TEST(ChecksumRecord, HoldsLengthThenCrc32) {
    const std::string check = "123456789";  // CRC-32 0xCBF43926
    // The record is eight bytes: the length, then the CRC, each little-endian.
    const auto record = MakeChecksumRecord(reinterpret_cast<const std::uint8_t*>(check.data()), check.size());
    // 9 0 0 0 is length 9, and 26 39 F4 CB is 0xCBF43926 with the low byte first.
    EXPECT_EQ(Bytes(record.begin(), record.end()), (Bytes{9, 0, 0, 0, 0x26, 0x39, 0xF4, 0xCB}));
    const payload::ChecksumRecord read = payload::ChecksumRecord::Read(record.data());  // what the updater sees
    EXPECT_EQ(read.decodedLength, 9);
    EXPECT_EQ(read.crc32, 0xCBF43926u);
    // Empty input gives length 0 and CRC-32 0, the standard CRC-32 of no data.
    const auto empty = MakeChecksumRecord(nullptr, 0);
    EXPECT_EQ(Bytes(empty.begin(), empty.end()), Bytes(8, 0));
}

}  // namespace
