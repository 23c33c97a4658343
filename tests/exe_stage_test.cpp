// The patch format's reference stage: patches between releases of a PE
// image (exe_image_builder.h) that relocate OLD's references, their size
// against the same patch without the stage, the stage block's checks, and
// the applier against damaged blocks and damaged images. Natively the
// applier and the stage are compiled in with the address and undefined-
// behaviour sanitizers, and every buffer is a heap block of exactly its size.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "exe_image_builder.h"
#include "exe_refs.h"
#include "exe_stage.h"
#include "patch_decode.h"
#include "patch_encode.h"
#include "patch_format.h"
#include "step_reports.h"

namespace {

using testpe::Bytes;

Bytes Encode(const Bytes& old, const Bytes& now, ExeStage stage, PatchKind kind = PatchKind::kBySize) {
    PatchOptions options;
    options.exeStage = stage;
    options.kind = kind;
    return EncodePatch(old.data(), old.size(), now.data(), now.size(), options);
}

// Applies with exact-size heap copies, in place or not; the output when it
// succeeds.
bool Apply(const Bytes& old, const Bytes& patch, std::size_t newSize, Bytes* result = nullptr, bool inPlace = false) {
    std::unique_ptr<std::uint8_t[]> o(new std::uint8_t[old.size()]), p(new std::uint8_t[patch.size()]),
        out(new std::uint8_t[newSize]);
    std::copy(old.begin(), old.end(), o.get());
    std::copy(patch.begin(), patch.end(), p.get());
    const bool ok = inPlace ? ApplyPatchInPlace(o.get(), old.size(), p.get(), patch.size(), out.get(), newSize)
                            : ApplyPatch(o.get(), old.size(), p.get(), patch.size(), out.get(), newSize);
    if (ok && result) result->assign(out.get(), out.get() + newSize);
    return ok;
}

int Version(const Bytes& patch) { return patch.at(3) >> 4; }

struct Release {
    std::string name;
    bool is64;
    std::uint32_t growth;
};

class ExeStageRelease : public ::testing::TestWithParam<Release> {
protected:
    Bytes Old() const { return testpe::Build({GetParam().is64, 120, -1, 0, 3}); }
    Bytes New() const { return testpe::Build({GetParam().is64, 120, 40, GetParam().growth, 3}); }
};

// A function near the start grows: every call across it, every pointer to
// a function after it, and the relocation table change. The stage makes them
// match again, so its patch is a fraction of the one without it, and both
// ways rebuild NEW, from a copy of OLD or in place.
TEST_P(ExeStageRelease, RelocatedOldMakesTheSmallerPatch) {
    const Bytes old = Old(), now = New();
    ASSERT_NE(old, now);
    const Bytes off = Encode(old, now, ExeStage::kOff), on = Encode(old, now, ExeStage::kOn);
    const Bytes chosen = Encode(old, now, ExeStage::kAuto);
    EXPECT_FALSE(patchfmt::HasStage(Version(off)));
    EXPECT_TRUE(patchfmt::HasStage(Version(on)));
    EXPECT_EQ(chosen, on);
    EXPECT_LT(on.size() * 3, off.size()) << on.size() << " against " << off.size();
    for (const Bytes* patch : {&off, &on})
        for (bool inPlace : {false, true}) {
            Bytes result;
            ASSERT_TRUE(Apply(old, *patch, now.size(), &result, inPlace));
            EXPECT_EQ(result, now);
        }
}

// Made both ways (on two cores) or once, with the stage only or without it,
// the patch reports its steps as one patch does, and is the one made without
// reports; without the stage there are no references to find.
TEST_P(ExeStageRelease, ReportsItsStepsAsOnePatch) {
    const Bytes old = Old(), now = New();
    const struct {
        ExeStage stage;
        PatchKind kind;
        std::vector<PatchStep> steps;
    } cases[] = {
        {ExeStage::kAuto, PatchKind::kBySize, {PatchStep::kAnalysing, PatchStep::kSorting, PatchStep::kCoding}},
        {ExeStage::kAuto, PatchKind::kLarge, {PatchStep::kAnalysing, PatchStep::kSorting, PatchStep::kCoding}},
        {ExeStage::kOn, PatchKind::kBySize, {PatchStep::kAnalysing, PatchStep::kSorting, PatchStep::kCoding}},
        {ExeStage::kOff, PatchKind::kBySize, {PatchStep::kSorting, PatchStep::kCoding}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.stage));
        SCOPED_TRACE(int(c.kind));
        StepReports<PatchStep> steps;
        PatchOptions options;
        options.exeStage = c.stage;
        options.kind = c.kind;
        options.progress = [&steps](PatchStep step, double done) { steps.Add(step, done); };
        EXPECT_EQ(EncodePatch(old.data(), old.size(), now.data(), now.size(), options),
                  Encode(old, now, c.stage, c.kind));
        steps.Check(c.steps);
    }
}

INSTANTIATE_TEST_SUITE_P(Releases, ExeStageRelease,
                         ::testing::Values(Release{"I686", false, 37}, Release{"X86_64", true, 37},
                                           Release{"I686AcrossAPage", false, 5000},
                                           Release{"X86_64AcrossAPage", true, 5000}),
                         [](const auto& info) { return info.param.name; });

// Builds past the both-ways limit are coded once: with the stage where it
// rewrites a fair share of OLD, without it where the images are a small
// part of the builds (here in front of 400 times their size of zeros), even
// though the stage would make the smaller patch there; either way the
// steps are reported as one patch's.
TEST(ExeStageLarge, BuildsAreCodedOnceAsTheStagesShareDecides) {
    const Bytes old = testpe::Build({false, 20, -1, 0, 3}), now = testpe::Build({false, 20, 5, 37, 3});
    EXPECT_EQ(Encode(old, now, ExeStage::kAuto, PatchKind::kLarge), Encode(old, now, ExeStage::kOn, PatchKind::kLarge));

    Bytes longOld = old, longNew = now;
    longOld.resize(old.size() * 401);
    longNew.resize(now.size() + old.size() * 400);
    const Bytes once = Encode(longOld, longNew, ExeStage::kAuto, PatchKind::kLarge),
                on = Encode(longOld, longNew, ExeStage::kOn);
    EXPECT_EQ(once, Encode(longOld, longNew, ExeStage::kOff, PatchKind::kLarge));
    // Sorted while the stage was planned, it still reports its steps in order.
    StepReports<PatchStep> steps;
    PatchOptions options;
    options.kind = PatchKind::kLarge;
    options.progress = [&steps](PatchStep step, double done) { steps.Add(step, done); };
    EXPECT_EQ(EncodePatch(longOld.data(), longOld.size(), longNew.data(), longNew.size(), options), once);
    steps.Check({PatchStep::kAnalysing, PatchStep::kSorting, PatchStep::kCoding});
    EXPECT_LT(on.size(), once.size());
    EXPECT_EQ(Encode(longOld, longNew, ExeStage::kAuto, PatchKind::kSmall), on);
    Bytes result;
    ASSERT_TRUE(Apply(longOld, once, longNew.size(), &result));
    EXPECT_EQ(result, longNew);
}

// OLD handed over to the encoder (its buffer made the text, or freed once
// OLD' is made) gives the patch that OLD lent gives, on each path: both ways,
// coded once over OLD' and over OLD, and with the stage forced on or off.
TEST(ExeStageLarge, AnOldHandedOverMakesTheSamePatch) {
    const Bytes old = testpe::Build({true, 40, -1, 0, 3}), now = testpe::Build({true, 40, 10, 37, 3});
    Bytes longOld = old, longNew = now;
    longOld.resize(old.size() * 401);
    longNew.resize(now.size() + old.size() * 400);
    const struct {
        const char* name;
        const Bytes& old;
        const Bytes& now;
        ExeStage stage;
        PatchKind kind;
        bool staged;  // the path the patch shows it took
    } cases[] = {
        {"both ways", old, now, ExeStage::kAuto, PatchKind::kBySize, true},
        {"once, over OLD'", old, now, ExeStage::kAuto, PatchKind::kLarge, true},
        {"once, over OLD", longOld, longNew, ExeStage::kAuto, PatchKind::kLarge, false},
        {"stage on", old, now, ExeStage::kOn, PatchKind::kBySize, true},
        {"stage off", old, now, ExeStage::kOff, PatchKind::kBySize, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PatchOptions options;
        options.exeStage = c.stage;
        options.kind = c.kind;
        const Bytes lent = Encode(c.old, c.now, c.stage, c.kind);
        EXPECT_EQ(patchfmt::HasStage(Version(lent)), c.staged);
        EXPECT_EQ(EncodePatch(Bytes(c.old), c.now.data(), c.now.size(), options), lent);
    }
}

// What the reference finder sees in each family, on an image it was built for.
TEST(ExeRefs, FindsEachFamilyOfTheBuiltImage) {
    for (bool is64 : {false, true}) {
        const Bytes image = testpe::Build({is64, 50, -1, 0, 9});
        exe::Image parsed;
        ASSERT_TRUE(parsed.Parse(image.data(), std::uint32_t(image.size())));
        int counts[5] = {};
        exe::ForEachReference(
            parsed, image.data(), std::uint32_t(image.size()),
            [](void* c, const exe::Ref& r) { ++static_cast<int*>(c)[int(r.kind)]; }, counts);
        EXPECT_EQ(counts[int(exe::RefKind::kAbs32)], is64 ? 0 : 50);
        EXPECT_EQ(counts[int(exe::RefKind::kAbs64)], is64 ? 50 : 0);
        EXPECT_GT(counts[int(exe::RefKind::kRel32)], 50 * 4);  // calls, and on x86-64 loads
        // Each function's begin and unwind data in .pdata, and its end.
        EXPECT_EQ(counts[int(exe::RefKind::kRva32)], is64 ? 2 * 50 : 0);
        EXPECT_EQ(counts[int(exe::RefKind::kRvaEnd)], is64 ? 50 : 0);
    }
}

TEST(ExeRefs, NoImageNoStage) {
    const Bytes old(5000, 0x41), now(5200, 0x41);
    EXPECT_FALSE(patchfmt::HasStage(Version(Encode(old, now, ExeStage::kOn))));
    exe::Image image;
    EXPECT_FALSE(image.Parse(old.data(), std::uint32_t(old.size())));
}

// The map: each RVA moves by the shift of the last bound at or below it.
TEST(ExeStageMap, ShiftsByTheLastBoundAtOrBelow) {
    exe::Stage stage;
    ASSERT_TRUE(stage.Reset(0, 3));
    const std::uint32_t bounds[] = {0x1000, 0x2000, 0x5000}, shifts[] = {16, std::uint32_t(-32), 0};
    for (int i = 0; i < 3; ++i) stage.bounds[i] = bounds[i], stage.shifts[i] = shifts[i];
    const std::uint32_t cases[][2] = {{0, 0},           {0xFFF, 0xFFF},   {0x1000, 0x1010}, {0x1FFF, 0x200F},
                                      {0x2000, 0x1FE0}, {0x4FFF, 0x4FDF}, {0x5000, 0x5000}, {0xFFFFFFFF, 0xFFFFFFFF}};
    for (const auto& c : cases) EXPECT_EQ(stage.Map(c[0]), c[1]) << std::hex << c[0];
}

struct Block {
    std::string name;
    Bytes bytes;
    bool valid;
};

class ExeStageBlock : public ::testing::TestWithParam<Block> {};

TEST_P(ExeStageBlock, IsReadOrRefused) {
    const Bytes& b = GetParam().bytes;
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[b.size()]);
    std::copy(b.begin(), b.end(), copy.get());
    const std::uint8_t* p = copy.get();
    exe::Stage stage;
    EXPECT_EQ(stage.Read(p, copy.get() + b.size()), GetParam().valid);
    if (GetParam().valid) {
        EXPECT_EQ(p, copy.get() + b.size());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, ExeStageBlock,
    ::testing::Values(
        Block{"Empty", {}, false}, Block{"NoFamilies", {0, 0, 0}, false}, Block{"OtherFamilies", {15, 0, 0}, false},
        Block{"NoEntries", {31, 0, 0}, true}, Block{"TwoEntries", {31, 3, 2, 0x80, 0x20, 0x20, 0x80, 0x20, 0x3F}, true},
        Block{"BoundsThatDoNotRise", {31, 0, 2, 0x10, 2, 0, 2}, false},
        Block{"BoundPast32Bits", {31, 0, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 2, 1, 2}, false},
        Block{"LargestBoundAndBase", {31, 0xFE, 0xFF, 0xFF, 0xFF, 0x0F, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0}, true},
        Block{"MoreEntriesThanBytes", {31, 0, 5, 1, 1}, false},
        Block{"NumberPast32Bits", {31, 0xFF, 0xFF, 0xFF, 0xFF, 0x1F, 0}, false},
        Block{"Truncated", {31, 0, 1, 0x80}, false}),
    [](const auto& info) { return info.param.name; });

// Patches from version 1 appliers' days still apply: the header's version
// picks the stage and the covers, nothing else.
TEST(ExeStagePatch, VersionsOtherThanOneToSixAreRefused) {
    const Bytes old = testpe::Build({false, 40, -1, 0, 5}), now = testpe::Build({false, 40, 20, 30, 5});
    Bytes patch = Encode(old, now, ExeStage::kOn);
    ASSERT_TRUE(Apply(old, patch, now.size()));
    for (int version : {0, 7, 15}) {
        patch[3] = std::uint8_t(version << 4 | (patch[3] & 15));
        EXPECT_FALSE(Apply(old, patch, now.size())) << version;
    }
}

// Builds that hold several images, as a game's programs and libraries end to
// end: a 32-bit program, data, then a 64-bit library whose image base moved
// further than 2^31 (as between two releases of one toolchain).
struct Ensemble {
    Bytes old, now;
};
Ensemble Images() {
    const Bytes data(5000, 0x5A);
    Ensemble e;
    for (const auto& part :
         {testpe::Build({false, 60, -1, 0, 3}), data, testpe::Build({true, 50, -1, 0, 4, 0x2642a0000ull})})
        e.old.insert(e.old.end(), part.begin(), part.end());
    for (const auto& part :
         {testpe::Build({false, 60, 20, 90, 3}), data, testpe::Build({true, 50, 7, 200, 4, 0x180000000ull})})
        e.now.insert(e.now.end(), part.begin(), part.end());
    return e;
}

// Each image is relocated where it lies, by its own map (version 5): the
// patch rebuilds NEW, is smaller than the one without the stage, and the
// same made from an OLD handed over.
TEST(ExeStageImages, EachImageOfSeveralIsRelocatedWhereItLies) {
    const Ensemble e = Images();
    const Bytes on = Encode(e.old, e.now, ExeStage::kOn), off = Encode(e.old, e.now, ExeStage::kOff);
    EXPECT_TRUE(patchfmt::HasImageStages(Version(on)));
    Bytes result;
    ASSERT_TRUE(Apply(e.old, on, e.now.size(), &result));
    EXPECT_EQ(result, e.now);
    EXPECT_LT(on.size(), off.size());
    EXPECT_EQ(Encode(e.old, e.now, ExeStage::kAuto), on);
    PatchOptions options;
    options.exeStage = ExeStage::kOn;
    EXPECT_EQ(EncodePatch(Bytes(e.old), e.now.data(), e.now.size(), options), on);
}

// An image's place past OLD's end is refused before any of it is read. OLD
// is the first half of an image, whose headers would be believed: natively
// the sanitizers see any read past it.
TEST(ExeStageImages, AnImageOutsideOldIsRefused) {
    const Bytes image = testpe::Build({false, 40, -1, 0, 6});
    const Bytes old(image.begin(), image.begin() + std::ptrdiff_t(image.size() / 2));
    const std::uint32_t size = std::uint32_t(old.size()), whole = std::uint32_t(image.size());
    const auto number = [](Bytes& b, std::uint32_t v) {
        for (; v >= 0x80; v >>= 7) b.push_back(std::uint8_t(v | 0x80));
        b.push_back(std::uint8_t(v));
    };
    const Bytes stage = {31, 0, 0};  // every family, bases alike, no map entries
    const struct {
        const char* name;
        std::vector<std::uint32_t> images;  // count, then gap, length and high part for each
    } cases[] = {
        {"longer than OLD", {1, 0, whole, 0}},
        {"starting past its end", {1, size + 1, 4096, 0}},
        {"the second reaching past its end", {2, 0, 0, 0, 0, whole, 0}},
        {"none", {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes patch(patchfmt::kHeaderSize);
        patchfmt::Header h;
        h.version = patchfmt::kVersionStages;
        h.oldSize = size;
        h.newSize = 1;
        h.Write(patch.data());
        number(patch, c.images[0]);
        for (std::size_t i = 1; i < c.images.size(); i += 3) {
            for (std::size_t k = 0; k < 3; ++k) number(patch, c.images[i + k]);
            patch.insert(patch.end(), stage.begin(), stage.end());
        }
        patch.insert(patch.end(), 8, 0);
        EXPECT_FALSE(Apply(old, patch, 1));
    }
}

// Damage to the stage's blocks, and to OLD's headers and tables (an OLD that
// is not the one the patch was made from, as the caller checks it only
// after), must leave every access inside the buffers: one image, and
// several.
TEST(ExeStagePatch, DamagedBlocksAndImagesStayInBounds) {
    const Ensemble e = Images();
    for (int kind : {0, 1, 2}) {
        const bool is64 = kind == 1;
        const Bytes old = kind == 2 ? e.old : testpe::Build({is64, 40, -1, 0, 6});
        const Bytes now = kind == 2 ? e.now : testpe::Build({is64, 40, 10, 300, 6});
        const Bytes patch = Encode(old, now, ExeStage::kOn);
        ASSERT_TRUE(patchfmt::HasStage(Version(patch)));
        std::mt19937 rng(11 + kind);
        int rebuilt = 0;
        for (int round = 0; round < 400; ++round) {
            Bytes p = patch, o = old;
            if (round % 2 == 0) {
                for (int k = 0; k < 3; ++k) p[patchfmt::kHeaderSize + rng() % 24] ^= std::uint8_t(1 + rng() % 255);
            } else {
                // The headers, the section table, or anywhere.
                const std::size_t at = round % 4 == 1 ? rng() % 0x200 : rng() % o.size();
                for (int k = 0; k < 4; ++k) o[(at + k) % o.size()] = std::uint8_t(rng());
            }
            Bytes result;
            rebuilt += Apply(o, p, now.size(), &result) && result == now;
        }
        EXPECT_LT(rebuilt, 400);
    }
}

}  // namespace
