// The patch set's reader and writer: a written set reads back field by
// field, in version 2 with each patch's SHA-256 and in version 1 (older
// SETUP.exe files) without, and the reader refuses every set that is cut
// short, claims more than it holds or points outside itself.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "byte_order.h"
#include "patch_set.h"
#include "sha256.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using payload::BuildIdentity;
using payload::PatchSet;

BuildIdentity Identity(std::uint32_t size, std::uint8_t fill) {
    BuildIdentity id;
    id.size = size;
    for (int i = 0; i < payload::kSha256Size; ++i) id.sha256[i] = std::uint8_t(fill + i);
    return id;
}

// A target and two bases, with patches of 5 and 3 bytes.
Bytes TwoBaseSet(std::uint32_t version = payload::kPatchSetVersion) {
    return PatchSet::Write(Identity(1000, 0x10), {Identity(900, 0x20), Identity(950, 0x30)},
                           {Bytes{1, 2, 3, 4, 5}, Bytes{6, 7, 8}}, version);
}

Bytes DigestOf(const Bytes& bytes) {
    Bytes digest(kSha256DigestSize);
    Sha256(bytes.data(), bytes.size(), digest.data());
    return digest;
}

TEST(PatchSet, WrittenSetReadsBack) {
    const struct {
        std::uint32_t version;
        std::size_t entrySize;
    } versions[] = {{2, 76}, {1, 44}};
    for (const auto& v : versions) {
        SCOPED_TRACE(v.version);
        const Bytes set = TwoBaseSet(v.version);
        ASSERT_EQ(set.size(), payload::kPatchSetHeaderSize + 2 * v.entrySize + 8);
        EXPECT_EQ(LoadU32LE(set.data() + 4), v.version);
        PatchSet read;
        ASSERT_TRUE(PatchSet::Read(set.data(), set.size(), read));
        EXPECT_EQ(read.version, v.version);
        EXPECT_TRUE(read.target == Identity(1000, 0x10));
        ASSERT_EQ(read.bases.size(), 2u);
        EXPECT_TRUE(read.bases[0].identity == Identity(900, 0x20));
        EXPECT_TRUE(read.bases[1].identity == Identity(950, 0x30));
        const Bytes patches[] = {{1, 2, 3, 4, 5}, {6, 7, 8}};
        for (std::size_t i = 0; i < 2; ++i) {
            const auto& base = read.bases[i];
            EXPECT_EQ(Bytes(base.patch, base.patch + base.patchSize), patches[i]);
            if (v.version == 1) {
                EXPECT_EQ(base.patchSha256, nullptr);
            } else {
                ASSERT_NE(base.patchSha256, nullptr);
                EXPECT_EQ(Bytes(base.patchSha256, base.patchSha256 + kSha256DigestSize), DigestOf(patches[i]));
            }
        }
        EXPECT_FALSE(read.target == Identity(1000, 0x11));
        EXPECT_FALSE(read.target == Identity(1001, 0x10));
    }
}

TEST(PatchSet, EverySetCutShortIsRefused) {
    // Each prefix that loses a header or entry byte, or a patch byte the
    // last entry points at, in either version.
    for (std::uint32_t version : {1u, 2u}) {
        const Bytes set = TwoBaseSet(version);
        for (std::size_t size = 0; size < set.size(); ++size) {
            SCOPED_TRACE(std::to_string(version) + ": " + std::to_string(size));
            PatchSet read;
            EXPECT_FALSE(PatchSet::Read(set.data(), size, read));
        }
    }
}

TEST(PatchSet, FieldsThatClaimMoreThanTheSetHoldsAreRefused) {
    const std::size_t first = payload::kPatchSetHeaderSize, second = first + payload::kPatchSetEntrySize;
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
    };
    const Case cases[] = {
        {"signature", [](Bytes& s) { s[3] = 'T'; }},
        {"version 3", [](Bytes& s) { StoreU32LE(s.data() + 4, 3); }},
        {"version 0", [](Bytes& s) { StoreU32LE(s.data() + 4, 0); }},
        {"no bases", [](Bytes& s) { StoreU32LE(s.data() + 44, 0); }},
        {"three bases in room for two", [](Bytes& s) { StoreU32LE(s.data() + 44, 3); }},
        {"more bases than any set has", [](Bytes& s) { StoreU32LE(s.data() + 44, payload::kMaxBases + 1); }},
        {"a count that wraps", [](Bytes& s) { StoreU32LE(s.data() + 44, 0x80000001u); }},
        {"offset past the end", [&](Bytes& s) { StoreU32LE(s.data() + first + 36, std::uint32_t(s.size() + 1)); }},
        {"patch running past the end", [&](Bytes& s) { StoreU32LE(s.data() + second + 40, 4); }},
        {"offset and size that wrap",
         [&](Bytes& s) {
             StoreU32LE(s.data() + second + 36, 0xFFFFFFF0u);
             StoreU32LE(s.data() + second + 40, 0x20);
         }},
        {"size of 4 GB", [&](Bytes& s) { StoreU32LE(s.data() + first + 40, 0xFFFFFFFFu); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes set = TwoBaseSet();
        c.damage(set);
        PatchSet read;
        EXPECT_FALSE(PatchSet::Read(set.data(), set.size(), read));
    }
    // The edges themselves are taken: a patch ending at the set's end, and
    // an empty one there.
    Bytes set = TwoBaseSet();
    StoreU32LE(set.data() + second + 36, std::uint32_t(set.size()));
    StoreU32LE(set.data() + second + 40, 0);
    PatchSet read;
    EXPECT_TRUE(PatchSet::Read(set.data(), set.size(), read));
}

}  // namespace
