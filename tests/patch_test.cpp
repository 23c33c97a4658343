// The patch format: round trips over pairs of builds of known shapes, and the
// applier against truncated, damaged, random and deliberately invalid
// patches. Natively the applier is compiled into this test with the address
// and undefined-behaviour sanitizers; every buffer it gets is a heap block
// of exactly its size, so any access outside one is reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "exceptions.h"
#include "patch_decode.h"
#include "patch_encode.h"
#include "patch_format.h"
#include "patch_match_finder.h"
#include "step_coder.h"
#include "step_reports.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A heap copy of exactly the bytes given.
struct Exact {
    explicit Exact(const Bytes& b) : size(b.size()), data(new std::uint8_t[b.size()]) {
        std::copy(b.begin(), b.end(), data.get());
    }
    std::size_t size;
    std::unique_ptr<std::uint8_t[]> data;
};

// Applies patch to old; the output when it succeeds, nothing otherwise.
bool Apply(const Bytes& old, const Bytes& patch, std::size_t newSize, Bytes* result = nullptr) {
    Exact o(old), p(patch);
    std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[newSize]);
    const bool ok = ApplyPatch(o.data.get(), o.size, p.data.get(), p.size, out.get(), newSize);
    if (ok && result) result->assign(out.get(), out.get() + newSize);
    return ok;
}

Bytes Encode(const Bytes& old, const Bytes& now) { return EncodePatch(old.data(), old.size(), now.data(), now.size()); }

// Something like machine code: opcodes, small immediates, and calls whose
// 32-bit displacements point at a table of function starts.
Bytes Code(std::size_t size, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b;
    while (b.size() < size) {
        switch (rng() % 4) {
        case 0: {  // call rel32 to one of 64 functions spaced 4 KiB apart
            const std::uint32_t target = (rng() % 64) * 4096, rel = target - std::uint32_t(b.size() + 5);
            b.push_back(0xE8);
            for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(rel >> (8 * i)));
            break;
        }
        case 1:
            b.insert(b.end(), {0x8B, 0x45, std::uint8_t(rng() % 8 * 4)});
            break;
        case 2:
            b.insert(b.end(), {0x55, 0x89, 0xE5});
            break;
        default:
            b.push_back(std::uint8_t(rng()));
        }
    }
    b.resize(size);
    return b;
}

// The same program with a block inserted: every call across it has its
// displacement changed by the block's size.
Bytes Relinked(const Bytes& code, std::size_t at, std::size_t inserted) {
    Bytes b(code.begin(), code.begin() + std::ptrdiff_t(at));
    for (std::size_t i = 0; i < inserted; ++i) b.push_back(std::uint8_t(i * 7));
    b.insert(b.end(), code.begin() + std::ptrdiff_t(at), code.end());
    for (std::size_t i = at + inserted; i + 5 <= b.size(); ++i) {
        if (b[i] != 0xE8) continue;
        std::uint32_t rel = 0;
        for (int k = 0; k < 4; ++k) rel |= std::uint32_t(b[i + 1 + k]) << (8 * k);
        rel -= std::uint32_t(inserted);  // the call moved, its target did not
        for (int k = 0; k < 4; ++k) b[i + 1 + k] = std::uint8_t(rel >> (8 * k));
        i += 4;
    }
    return b;
}

Bytes Random(std::size_t size, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(size);
    for (auto& x : b) x = std::uint8_t(rng());
    return b;
}

// Records of 64 random bytes, each led by a 32-bit address; with `shift`,
// every address moved by it, as a rebuild moves the addresses in debug
// information and data: no exact match is longer than a record.
Bytes Records(std::size_t count, std::uint32_t shift) {
    std::mt19937 rng(6);
    Bytes b(count * 64);
    for (std::size_t i = 0; i < b.size(); i += 64) {
        const std::uint32_t address = 0x401000 + (rng() % 0x2000) * 0x100 + rng() % 0xC0 + shift;
        for (int k = 0; k < 4; ++k) b[i + k] = std::uint8_t(address >> (8 * k));
        for (int k = 4; k < 64; ++k) b[i + k] = std::uint8_t(rng());
    }
    return b;
}

struct PairCase {
    std::string name;
    Bytes old, now;
    double maxRatio;  // the patch's largest size as a share of NEW (header aside)
};

std::vector<PairCase> PairCases() {
    const Bytes code = Code(60000, 1);
    Bytes inserted = code;
    inserted.insert(inserted.begin() + 30000, 500, 0x90);
    Bytes zeros(300000, 0);
    zeros[150000] = 1;
    Bytes tail = code;
    tail.resize(20000);
    return {
        {"Identical", code, code, 0.001},
        {"InsertedBlock", code, inserted, 0.002},
        {"RelinkedCode", code, Relinked(code, 20000, 256), 0.045},
        {"EmptyOld", {}, code, 0.9},
        {"EmptyNew", code, {}, 0},
        {"BothEmpty", {}, {}, 0},
        {"Unrelated", Random(5000, 2), Random(7000, 3), 1.03},
        {"LongRunsAcrossTheLengthLimit", {}, zeros, 0.001},
        {"NewIsAPrefixOfOld", code, tail, 0.001},
        {"OneByte", {7}, {9}, 10},
        {"MovedAddresses", Records(1024, 0), Records(1024, 0x30), 0.003},
    };
}

class PatchRoundTrip : public ::testing::TestWithParam<PairCase> {};

TEST_P(PatchRoundTrip, RebuildsNewAndIsSmall) {
    const PairCase& c = GetParam();
    const Bytes patch = Encode(c.old, c.now);
    Bytes result;
    ASSERT_TRUE(Apply(c.old, patch, c.now.size(), &result));
    EXPECT_EQ(result, c.now);
    EXPECT_LE(double(patch.size() - patchfmt::kHeaderSize), c.maxRatio * double(c.now.size()) + 8);

    std::uint32_t oldSize = 0, newSize = 0;
    ASSERT_TRUE(ReadPatchSizes(patch.data(), patch.size(), oldSize, newSize));
    EXPECT_EQ(oldSize, c.old.size());
    EXPECT_EQ(newSize, c.now.size());
}

INSTANTIATE_TEST_SUITE_P(Pairs, PatchRoundTrip, ::testing::ValuesIn(PairCases()),
                         [](const auto& info) { return info.param.name; });

// Analysing, sorting, then coding, each reported from 0 rising to 1 (coding
// as NEW's bytes are coded, more than at its ends), and the patch is the one
// made without reports.
TEST(PatchProgress, ReportsEachStepAndLeavesThePatchAlone) {
    const Bytes old = Code(400000, 6);
    const Bytes now = Relinked(old, 100000, 300);
    StepReports<PatchStep> steps;
    PatchOptions options;
    options.progress = [&steps](PatchStep step, double done) { steps.Add(step, done); };
    const Bytes patch = EncodePatch(old.data(), old.size(), now.data(), now.size(), options);
    EXPECT_EQ(patch, Encode(old, now));
    const std::vector<std::size_t> counts =
        steps.Check({PatchStep::kAnalysing, PatchStep::kSorting, PatchStep::kCoding});
    ASSERT_EQ(counts.size(), 3u);
    EXPECT_EQ(counts[0], 2u);  // not PE images: nothing to find between its ends
    EXPECT_GE(counts[1], 8u);
    EXPECT_GE(counts[2], 8u);
}

// A large pair is parsed in two halves side by side, the second half's
// steps coded after the first's in the first's registers. NEW is rebuilt
// across the seam too (a relinked block straddles it, so the steps there
// copy from both halves), the patch is within a fraction of a percent of
// the one parsed in one pass, and the coding is still reported to its end.
TEST(PatchHalves, ALargePairParsedInTwoHalvesRebuildsNew) {
    const Bytes old = Code(1500000, 8);
    const Bytes now = Relinked(old, 750000 - 200, 400);
    PatchOptions halves;
    halves.kind = PatchKind::kLarge;
    halves.form = PatchForm::kPlain;
    StepReports<PatchStep> steps;
    halves.progress = [&steps](PatchStep step, double done) { steps.Add(step, done); };
    const Bytes patch = EncodePatch(old.data(), old.size(), now.data(), now.size(), halves);
    Bytes result;
    ASSERT_TRUE(Apply(old, patch, now.size(), &result));
    EXPECT_EQ(result, now);
    PatchOptions small;
    small.kind = PatchKind::kSmall;
    small.form = PatchForm::kPlain;
    const Bytes onePass = EncodePatch(old.data(), old.size(), now.data(), now.size(), small);
    EXPECT_LE(patch.size(), onePass.size() + onePass.size() / 200 + 64);
    EXPECT_EQ(steps.Check({PatchStep::kAnalysing, PatchStep::kSorting, PatchStep::kCoding}).size(), 3u);
}

// The finder's longest match at a position is the longest that any earlier
// place of OLD||NEW has, measured by comparing with every one of them, and
// each candidate agrees for the length it tells. NEW spans several blocks of
// the ranks the finder holds (a megabyte's each at this size), its positions
// are asked with gaps that skip a block, and a second finder made from the
// first answers from a later place on.
TEST(PatchMatchFinder, FindsTheLongestEarlierMatchAcrossRankBlocks) {
    using patchenc::Candidate;
    const Bytes old = Code(300000, 21);
    Bytes text = old;
    std::mt19937 rng(22);
    const std::size_t newSize = 2600000;
    while (text.size() < old.size() + newSize) {
        const std::size_t length = 20 + rng() % 3000, from = rng() % (text.size() - length);
        if (rng() % 4 == 0) {
            const Bytes fresh = Random(length, rng());
            text.insert(text.end(), fresh.begin(), fresh.end());
        } else {
            text.insert(text.end(), text.begin() + std::ptrdiff_t(from), text.begin() + std::ptrdiff_t(from + length));
        }
    }
    text.resize(old.size() + newSize);
    const std::uint32_t oldSize = std::uint32_t(old.size()), maxLength = 2000, secondFrom = 1700000;

    patchenc::MatchFinder first(text.data(), oldSize, std::uint32_t(newSize));
    patchenc::MatchFinder second(first, secondFrom);
    std::vector<std::uint32_t> asked = {0, 1, 2, 1000, 1001, 250000, 1200000, 1200001, 1500000};
    const std::vector<std::uint32_t> askedOfSecond = {secondFrom, secondFrom + 3, 2400000, std::uint32_t(newSize) - 40};
    std::vector<Candidate> out;
    const auto check = [&](patchenc::MatchFinder& finder, std::uint32_t p) {
        SCOPED_TRACE(p);
        const std::uint32_t g = oldSize + p, limit = std::min<std::uint32_t>(maxLength, std::uint32_t(text.size()) - g);
        std::uint32_t longest = 0;
        for (std::uint32_t q = 0; q < g; ++q) {
            std::uint32_t n = 0;
            while (n < limit && text[q + n] == text[g + n]) ++n;
            longest = std::max(longest, n);
        }
        finder.Find(p, limit, out);
        if (longest < std::uint32_t(patchfmt::kMinMatch)) {
            EXPECT_TRUE(out.empty());
            return;
        }
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out[0].length, longest);
        for (const Candidate& c : out) {
            ASSERT_GE(c.distance, 1u);
            ASSERT_LE(c.distance, g);
            EXPECT_EQ(patchenc::AgreeLength(text.data(), g - c.distance, g, limit), c.length);
        }
    };
    for (const std::uint32_t p : asked) check(first, p);
    for (const std::uint32_t p : askedOfSecond) check(second, p);
}

// A build over the format's limit is refused with the encoder's text before
// any of its bytes are read (none are given here beyond the first).
TEST(PatchLimits, ABuildOverTheFormatsLimitIsRefused) {
    const std::uint8_t one = 0;
    const std::size_t over = std::size_t(patchfmt::kMaxSize) + 1;
    const struct { std::size_t oldSize, newSize; } cases[] = {{over, 1}, {1, over}};
    for (const auto& c : cases) {
        try {
            EncodePatch(&one, c.oldSize, &one, c.newSize);
            ADD_FAILURE() << "no exception for " << c.oldSize << " -> " << c.newSize;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(),
                      "a build has " + std::to_string(over) + " bytes, more than a patch holds (1073741824)");
        }
    }
}

// Moved addresses and a byte in 50 changed at random.
Bytes MovedAndChanged(std::size_t count) {
    Bytes b = Records(count, 0x30);
    std::mt19937 rng(7);
    for (std::size_t i = 0; i < b.size() / 50; ++i) b[rng() % b.size()] = std::uint8_t(rng());
    return b;
}

// Where every record's address moved alike, the difference from OLD is one
// pattern repeated: the patch is made with covers, and a fraction of the
// one without. With other changes among them, covers still pay (the pair
// PatchDamage damages).
TEST(PatchCovers, AddressesMovedAlikeAreCodedOverCovers) {
    const Bytes old = Records(1024, 0), now = Records(1024, 0x30);
    const Bytes patch = Encode(old, now);
    EXPECT_TRUE(patchfmt::HasCovers(patch.at(3) >> 4));
    Bytes result;
    ASSERT_TRUE(Apply(old, patch, now.size(), &result));
    EXPECT_EQ(result, now);
    EXPECT_LT(patch.size(), now.size() / 400);

    EXPECT_TRUE(patchfmt::HasCovers(Encode(Records(300, 0), MovedAndChanged(300)).at(3) >> 4));
}

// Random bytes with `changed` of them in the 64 KiB from `at` overwritten at
// random: a stretch where the builds differ by noise, which the plain form
// codes in less than the difference does.
Bytes Noisy(const Bytes& old, std::size_t at, std::size_t changed) {
    Bytes b = old;
    std::mt19937 rng(11);
    for (std::size_t i = 0; i < changed; ++i) b[at + rng() % 65536] = std::uint8_t(rng());
    return b;
}

// A large pair is coded in the form its covers' samples pick, at most half
// a percent over the smaller of the two forms made alone: the cover form
// where addresses moved alike, the plain form where the builds differ by
// noise, and covers kept only over the records where both are in one pair.
TEST(PatchCovers, ALargePairIsCodedInTheFormItsSamplesPick) {
    const Bytes random = Random(400000, 5);
    Bytes mixedOld = Records(4096, 0), mixedNew = Records(4096, 0x30);
    mixedOld.insert(mixedOld.end(), random.begin(), random.end());
    const Bytes noisy = Noisy(random, 100000, 3300);
    mixedNew.insert(mixedNew.end(), noisy.begin(), noisy.end());
    const struct {
        const char* name;
        Bytes old, now;
        bool covers;
    } cases[] = {
        {"addresses moved alike", Records(4096, 0), Records(4096, 0x30), true},
        {"noise", random, noisy, false},
        {"both", mixedOld, mixedNew, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PatchOptions large;
        large.kind = PatchKind::kLarge;
        const auto encode = [&](PatchForm form) {
            large.form = form;
            return EncodePatch(c.old.data(), c.old.size(), c.now.data(), c.now.size(), large);
        };
        const Bytes patch = encode(PatchForm::kAuto);
        EXPECT_EQ(patchfmt::HasCovers(patch.at(3) >> 4), c.covers);
        const std::size_t least = std::min(encode(PatchForm::kPlain).size(), encode(PatchForm::kCovered).size());
        EXPECT_LE(patch.size(), least + least / 200);
        Bytes result;
        ASSERT_TRUE(Apply(c.old, patch, c.now.size(), &result));
        EXPECT_EQ(result, c.now);
    }
}

// Damage to the patch of a relinked build and to one of moved addresses,
// which is made with covers.
class PatchDamage : public ::testing::TestWithParam<bool> {
protected:
    const Bytes old_ = GetParam() ? Records(300, 0) : Code(3000, 4);
    const Bytes new_ = GetParam() ? MovedAndChanged(300) : Relinked(old_, 1000, 40);
    const Bytes patch_ = Encode(old_, new_);
};

TEST_P(PatchDamage, SizesOtherThanTheHeadersAreRefused) {
    ASSERT_TRUE(Apply(old_, patch_, new_.size()));
    EXPECT_FALSE(Apply(old_, patch_, new_.size() + 1));
    EXPECT_FALSE(Apply(old_, patch_, new_.size() - 1));
    EXPECT_FALSE(Apply(Bytes(old_.begin(), old_.end() - 1), patch_, new_.size()));
}

// The applier reads exactly the bytes the encoder wrote, so a patch cut
// anywhere asks for a byte it does not have.
TEST_P(PatchDamage, EveryTruncationFails) {
    for (std::size_t n = 0; n < patch_.size(); ++n)
        EXPECT_FALSE(Apply(old_, Bytes(patch_.begin(), patch_.begin() + std::ptrdiff_t(n)), new_.size())) << n;
}

TEST_P(PatchDamage, ExtraBytesFail) {
    Bytes longer = patch_;
    longer.push_back(0);
    EXPECT_FALSE(Apply(old_, longer, new_.size()));
}

TEST_P(PatchDamage, FlippedBytesStayInBoundsAndTheHeaderIsChecked) {
    int refused = 0;
    for (std::size_t i = 0; i < patch_.size(); ++i) {
        for (std::uint8_t mask : {0x01, 0x80, 0xFF}) {
            Bytes damaged = patch_;
            damaged[i] ^= mask;
            const bool ok = Apply(old_, damaged, new_.size());
            if (i < std::size_t(patchfmt::kHeaderSize)) {
                EXPECT_FALSE(ok) << i;
            }
            refused += !ok;
        }
    }
    // Most damage derails the decoder into a step it refuses or a read past
    // the end; only the stream's last, partly free bits may change silently.
    EXPECT_GT(refused, int(patch_.size()) * 3 * 9 / 10);
}

TEST_P(PatchDamage, RandomBodiesAreRefused) {
    std::mt19937 rng(5);
    for (int round = 0; round < 300; ++round) {
        Bytes random = Random(1 + rng() % 400, rng());
        random.insert(random.begin(), patch_.begin(), patch_.begin() + patchfmt::kHeaderSize);
        EXPECT_FALSE(Apply(old_, random, new_.size())) << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, PatchDamage, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "MovedAddresses" : "Relinked"; });

// Steps the encoder never makes, coded as it codes them: each must be
// refused where it would reach outside OLD||NEW.
struct BadStep {
    std::string name;
    std::size_t oldSize;
    patchenc::Step step;
};

class PatchBadSteps : public ::testing::TestWithParam<BadStep> {};

TEST_P(PatchBadSteps, AreRefused) {
    const BadStep& c = GetParam();
    const Bytes old(c.oldSize, 0x41);
    const Bytes now(64, 0x41);
    Bytes data = old;
    data.insert(data.end(), now.begin(), now.end());
    const patchenc::Text text{data.data(), std::uint32_t(old.size()), std::uint32_t(now.size()), 2};
    Bytes patch(patchfmt::kHeaderSize);
    patchfmt::Header header;
    header.oldSize = text.oldSize;
    header.newSize = text.newSize;
    header.Write(patch.data());
    {
        patchenc::StepCoder coder(text, patch);
        patchenc::Registers regs;
        regs.anchor = text.oldSize;
        coder.Encode(c.step, 0, regs);
        // Fill the rest validly, so only the bad step can fail the patch.
        for (std::uint32_t p = c.step.length; p < text.newSize; ++p) coder.Encode(patchenc::Step{}, p, regs);
        coder.Flush();
    }
    EXPECT_FALSE(Apply(old, patch, now.size()));
}

using patchenc::StepKind;
INSTANTIATE_TEST_SUITE_P(Steps, PatchBadSteps,
                         ::testing::Values(BadStep{"RepBeforeAnyByte", 0, {StepKind::kRep0, 4, 0}},
                                           BadStep{"ShortRepBeforeAnyByte", 0, {StepKind::kShortRep, 1, 0}},
                                           BadStep{"DistanceBeforeOld", 10, {StepKind::kMatch, 4, 11}},
                                           BadStep{"FarDistanceBeforeOld", 10, {StepKind::kMatch, 4, 0x7FFFFFFF}},
                                           BadStep{"LongerThanNew", 100, {StepKind::kMatch, 65, 100}},
                                           BadStep{"ExtendedLengthPastNew", 100, {StepKind::kMatch, 1u << 26, 100}}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
