// The update by a patch set, in a folder kept in memory: the installed file
// identified among the set's builds and patched, left alone when it already
// is the new build, refused or given the whole container when it is none of
// them; a patch that does not give the recorded build, and each operation
// failing in turn, leave the old file and no temporary file.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "build_identity.h"
#include "container_builder.h"
#include "fake_replace_site.h"
#include "patch_encode.h"
#include "patch_set.h"
#include "patch_update.h"
#include "sha256.h"

namespace {

using payload::IdentityOf;

// Bytes of a build: a counter pattern seeded by `seed`.
Bytes Build(std::size_t size, std::uint32_t seed) {
    Bytes b(size);
    std::uint32_t x = seed;
    for (auto& byte : b) {
        x = x * 1103515245u + 12345u;
        byte = std::uint8_t(x >> 16 & 0x3F);  // few values, so the builds share runs
    }
    return b;
}

// The new build as an edit of `old`: a byte changed every `every` bytes and
// 100 bytes more at the end.
Bytes Edited(const Bytes& old, std::size_t every) {
    Bytes b = old;
    for (std::size_t i = every / 2; i < b.size(); i += every) b[i] ^= 0x55;
    const Bytes tail = Build(100, 99);
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

// Two earlier builds, the new one, the set patching the second (and the
// first when asked), its integrity record and the whole container.
struct Release {
    Bytes first, second, fresh, set, container, record;
    Bytes set1;  // the same set in version 1, as older SETUP.exe files carry it
};

Release MakeRelease(std::size_t size, bool patchFirst) {
    Release r;
    r.first = Build(size, 1);
    r.second = Edited(r.first, 97);
    r.second.resize(size - 40);
    r.fresh = Edited(r.first, 501);
    std::vector<payload::BuildIdentity> bases;
    std::vector<Bytes> patches;
    if (patchFirst) {
        bases.push_back(IdentityOf(r.first));
        patches.push_back(EncodePatch(r.first.data(), r.first.size(), r.fresh.data(), r.fresh.size()));
    }
    bases.push_back(IdentityOf(r.second));
    patches.push_back(EncodePatch(r.second.data(), r.second.size(), r.fresh.data(), r.fresh.size()));
    r.set = payload::PatchSet::Write(IdentityOf(r.fresh), bases, patches);
    r.set1 = payload::PatchSet::Write(IdentityOf(r.fresh), bases, patches, payload::kPatchSetVersion1);
    r.record = RecordOf(r.fresh);
    r.container = TokenWriter().Literals(r.fresh).Container(std::int32_t(r.fresh.size()));
    return r;
}

const Release& SmallRelease() {
    static const Release r = MakeRelease(5000, true);
    return r;
}

class PatchUpdate : public ::testing::Test {
protected:
    // Runs the update on a folder holding `installed` (none when nullopt),
    // with the record's bytes `record` (none when nullopt); the outcome, or
    // the exception's message in `error_` (`found_` for EUnknownBuild).
    std::optional<PatchOutcome> Update(const Bytes& set, bool withContainer, std::optional<Bytes> installed,
                                       const std::optional<Bytes>& record, int failAt = 0) {
        site_ = std::make_unique<FakeSite>();
        if (installed) site_->files[FakeSite::kTarget] = *installed;
        site_->failAt = failAt;
        const Bytes& container = SmallRelease().container;
        TReadOnlyMemoryStream source(container.data(), container.size());
        error_.clear();
        found_.reset();
        try {
            return UpdateFromPatchSet(set.data(), set.size(), withContainer ? &source : nullptr, Carried(record),
                                      *site_);
        } catch (const EUnknownBuild& e) {
            found_ = e.WhatWasFound();
        } catch (const Exception& e) {
            error_ = e.what();
        }
        return std::nullopt;
    }
    std::unique_ptr<FakeSite> site_;
    std::string error_;
    std::optional<EUnknownBuild::Found> found_;
};

TEST_F(PatchUpdate, EachInstalledFileGetsItsWay) {
    const Release& r = SmallRelease();
    Bytes sameSizeOther = r.first;
    sameSizeOther[2000] ^= 1;  // the size of a base, another SHA-256
    // Refused: the installed file is another build, or there is none.
    enum Expect { kPatched, kAlreadyNew, kWhole, kRefusedOther, kRefusedNone };
    struct Case {
        const char* name;
        std::optional<Bytes> installed;
        bool withContainer;
        Expect expect;
        bool read;  // the installed file is read (its size is one the set knows)
    };
    const Case cases[] = {
        {"first base", r.first, false, kPatched, true},
        {"second base", r.second, false, kPatched, true},
        {"a base, container carried too", r.second, true, kPatched, true},
        {"already the new build", r.fresh, false, kAlreadyNew, true},
        {"already the new build, container carried too", r.fresh, true, kAlreadyNew, true},
        {"a base's size, other bytes", sameSizeOther, false, kRefusedOther, true},
        {"another size", Bytes(777, 1), false, kRefusedOther, false},
        {"an empty file", Bytes(), false, kRefusedOther, false},
        {"no file", std::nullopt, false, kRefusedNone, false},
        {"a base's size, other bytes, container carried", sameSizeOther, true, kWhole, true},
        {"another size, container carried", Bytes(777, 1), true, kWhole, false},
        {"no file, container carried", std::nullopt, true, kWhole, false},
    };
    for (const auto& [version, set] : {std::pair{"version 2", &r.set}, std::pair{"version 1", &r.set1}})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(version) + ": " + c.name);
            const auto outcome = Update(*set, c.withContainer, c.installed, r.record);
            EXPECT_EQ(site_->Logged("read target"), c.read);
            EXPECT_TRUE(site_->Others().empty());
            switch (c.expect) {
            case kPatched:
            case kWhole:
                ASSERT_TRUE(outcome) << error_;
                EXPECT_EQ(*outcome, c.expect == kPatched ? PatchOutcome::kPatched : PatchOutcome::kWhole);
                EXPECT_EQ(site_->files[FakeSite::kTarget], r.fresh);
                break;
            case kAlreadyNew:
                ASSERT_TRUE(outcome) << error_;
                EXPECT_EQ(*outcome, PatchOutcome::kAlreadyNew);
                EXPECT_EQ(site_->files[FakeSite::kTarget], r.fresh);
                EXPECT_FALSE(site_->Logged("create temporary")) << "something was written";
                break;
            case kRefusedOther:
            case kRefusedNone:
                EXPECT_FALSE(outcome);
                ASSERT_TRUE(found_) << error_;
                EXPECT_EQ(*found_,
                          c.expect == kRefusedNone ? EUnknownBuild::Found::kNoFile : EUnknownBuild::Found::kOtherFile);
                EXPECT_FALSE(site_->Logged("create temporary")) << "something was written";
                if (c.installed)
                    EXPECT_EQ(site_->files[FakeSite::kTarget], *c.installed);
                else
                    EXPECT_EQ(site_->files.count(FakeSite::kTarget), 0u);
                break;
            }
        }
}

TEST_F(PatchUpdate, APatchThatDoesNotGiveTheRecordedBuildIsTheReadErrorAndLeavesTheOldFile) {
    const Release& r = SmallRelease();
    // A patch to another new build of the same size under the right name.
    Bytes otherNew = r.fresh;
    otherNew[10] ^= 0x20;
    const Bytes wrongPatch =
        payload::PatchSet::Write(IdentityOf(r.fresh), {IdentityOf(r.first)},
                                 {EncodePatch(r.first.data(), r.first.size(), otherNew.data(), otherNew.size())});
    // The patches of the set, under a new build's identity of another
    // SHA-256: the record (length and CRC-32) holds, the SHA-256 does not.
    payload::BuildIdentity otherHash = IdentityOf(r.fresh);
    otherHash.sha256[7] ^= 0x01;
    const Bytes otherSha =
        payload::PatchSet::Write(otherHash, {IdentityOf(r.first)},
                                 {EncodePatch(r.first.data(), r.first.size(), r.fresh.data(), r.fresh.size())});
    Bytes damaged = r.set;
    damaged[damaged.size() - 12] ^= 0x5A;  // in the second base's patch, before its coder's last bytes
    payload::ChecksumRecord wrongLength = SumOf(r.fresh);
    wrongLength.decodedLength -= 1;
    const Bytes shortRecord(r.record.begin(), r.record.end() - 1);
    // Sizes no patch of the set can give, declared before anything is read:
    // the set's alone (the patch's header and the record say otherwise), and
    // the set's and the record's together. Neither may decide memory: on the
    // 32-bit build such a buffer cannot be had, which is no reason to report
    // anything but a damaged file.
    const Bytes firstPatch = EncodePatch(r.first.data(), r.first.size(), r.fresh.data(), r.fresh.size());
    payload::BuildIdentity huge = IdentityOf(r.fresh);
    huge.size = 0xFFFFFFFFu;
    const Bytes hugeSet = payload::PatchSet::Write(huge, {IdentityOf(r.first)}, {firstPatch});
    huge.size = 0x7FFFFFFFu;
    const Bytes largeSet = payload::PatchSet::Write(huge, {IdentityOf(r.first)}, {firstPatch});
    payload::ChecksumRecord largeRecord = SumOf(r.fresh);
    largeRecord.decodedLength = 0x7FFFFFFF;
    struct Case {
        const char* name;
        Bytes set;
        Bytes installed;
        std::optional<Bytes> record;
    };
    const Case cases[] = {
        {"patch to another build", wrongPatch, r.first, r.record},
        {"damaged patch", damaged, r.second, r.record},
        {"set naming another SHA-256 of the new build", otherSha, r.first, r.record},
        {"record of another build", r.set, r.first, RecordOf(otherNew)},
        {"record of another length", r.set, r.first, RecordBytes(wrongLength)},
        {"no record", r.set, r.first, std::nullopt},
        {"record of another size", r.set, r.first, shortRecord},
        {"record of another size, the new build installed", r.set, r.fresh, shortRecord},
        {"set cut short", Bytes(r.set.begin(), r.set.begin() + 60), r.first, r.record},
        {"set declaring a new build of 4 GiB less a byte", hugeSet, r.first, r.record},
        {"set and record declaring a new build of 2 GiB", largeSet, r.first, RecordBytes(largeRecord)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Update(c.set, true, c.installed, c.record));
        EXPECT_EQ(error_, "ストリームからの読み込みエラー");
        EXPECT_EQ(site_->files[FakeSite::kTarget], c.installed);
        EXPECT_FALSE(site_->Logged("switch"));
        EXPECT_TRUE(site_->Others().empty());
    }
}

TEST_F(PatchUpdate, ARefusedTargetIsToldFirstAndNothingIsRead) {
    const Release& r = SmallRelease();
    const Bytes cut(r.set.begin(), r.set.begin() + 10);
    const struct {
        const char* name;
        Bytes set;
        Bytes record;
    } cases[] = {
        {"set cut short", cut, r.record},
        {"record of another size", r.set, Bytes(r.record.begin(), r.record.end() - 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        site_ = std::make_unique<FakeSite>();
        site_->targetRefused = true;
        site_->files[FakeSite::kTarget] = r.first;
        EXPECT_THROW(UpdateFromPatchSet(c.set.data(), c.set.size(), nullptr, Carried(c.record), *site_), EFCreateError);
        EXPECT_EQ(site_->log, (std::vector<std::string>{"remove leftover", "check target"}));
        EXPECT_EQ(site_->files[FakeSite::kTarget], r.first);
    }
}

TEST_F(PatchUpdate, AFailureOfAnyOperationLeavesTheOldFileAndNoTemporary) {
    // A new build of 1.5 MiB is written in two writes of up to 1 MiB.
    const Release big = MakeRelease(3 << 19, false);
    ASSERT_TRUE(Update(big.set, false, big.second, big.record));
    ASSERT_EQ(site_->files[FakeSite::kTarget], big.fresh);
    const int total = site_->Operations();
    ASSERT_EQ(total, 8);  // leftover, check, read, create, two writes, close, switch
    for (int k = 2; k <= total; ++k) {
        SCOPED_TRACE(testing::Message() << "failing operation " << k);
        EXPECT_FALSE(Update(big.set, false, big.second, big.record, k));
        EXPECT_NE(error_, "");
        EXPECT_EQ(site_->files[FakeSite::kTarget], big.second);
        EXPECT_TRUE(site_->Others().empty());
    }
}

}  // namespace
