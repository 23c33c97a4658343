// Replacing a file with a decoded payload, in a folder kept in memory:
// success, and every way of failing (damaged payloads, each operation
// failing in turn) leaves the target exactly as it was and no temporary file.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "container_builder.h"
#include "exceptions.h"
#include "fake_replace_site.h"
#include "replace_contents.h"
#include "stream.h"

namespace {

// A small payload using every token form, and its container.
struct Fixture {
    Bytes payload;
    Bytes container;
};
Fixture SmallPayload() {
    TokenWriter w;
    Bytes p;
    for (int i = 0; i < 50; ++i) {
        w.Literal(std::uint8_t(i * 3));
        p.push_back(std::uint8_t(i * 3));
    }
    auto copy = [&](unsigned dist, unsigned count) {
        for (unsigned i = 0; i < count; ++i) p.push_back(p[p.size() - dist]);
    };
    Bytes run(20);
    for (int i = 0; i < 20; ++i) run[i] = std::uint8_t(200 + i);
    w.Short(3, 4);
    copy(3, 4);
    w.Run(run);
    p.insert(p.end(), run.begin(), run.end());
    w.Near(40, 18);
    copy(40, 18);
    w.Far(60, 200);
    copy(60, 200);
    return {p, w.Container(std::int32_t(p.size()))};
}

class ReplaceContents : public ::testing::Test {
protected:
    // Runs the replacement on a folder holding `old` as the target (none
    // when nullopt), the record's bytes `record` carried (none when
    // nullopt); returns the exception's message, or "" on success.
    std::string Replace(const Bytes& container, const std::optional<Bytes>& record, std::optional<Bytes> old,
                        int failAt = 0) {
        site_ = std::make_unique<FakeSite>();
        if (old) site_->files[FakeSite::kTarget] = *old;
        site_->failAt = failAt;
        TReadOnlyMemoryStream source(container.data(), container.size());
        try {
            ReplaceWithPayload(source, Carried(record), *site_);
        } catch (const Exception& e) {
            return e.what();
        }
        return "";
    }
    std::unique_ptr<FakeSite> site_;
};

TEST_F(ReplaceContents, WritesThePayloadOverShorterAndLongerFilesAndOverNone) {
    // The longer files are longer than the payload: nothing of them may be
    // left at the end of the file switched in. A leftover of a killed run,
    // longer too, is where the new file is made.
    const Fixture f = SmallPayload();
    struct Case {
        const char* name;
        std::optional<Bytes> old;
        std::optional<Bytes> leftover;
    };
    const Case cases[] = {
        {"no file", std::nullopt, std::nullopt},
        {"an empty file", Bytes(), std::nullopt},
        {"a shorter file", Bytes(10, 0xEE), std::nullopt},
        {"a longer file", Bytes(5000, 0xEE), std::nullopt},
        {"a longer file and a longer leftover", Bytes(5000, 0xEE), Bytes(6000, 0x77)},
        {"no file and a longer leftover", std::nullopt, Bytes(6000, 0x77)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        site_ = std::make_unique<FakeSite>();
        if (c.old) site_->files[FakeSite::kTarget] = *c.old;
        if (c.leftover) site_->files[FakeSite::kTemporary] = *c.leftover;
        TReadOnlyMemoryStream source(f.container.data(), f.container.size());
        EXPECT_NO_THROW(ReplaceWithPayload(source, Carried(RecordOf(f.payload)), *site_));
        EXPECT_EQ(site_->files[FakeSite::kTarget], f.payload);
        EXPECT_TRUE(site_->Others().empty());
    }
}

TEST_F(ReplaceContents, WorksWithoutAnIntegrityRecord) {
    const Fixture f = SmallPayload();
    EXPECT_EQ(Replace(f.container, std::nullopt, Bytes(3, 1)), "");
    EXPECT_EQ(site_->files[FakeSite::kTarget], f.payload);
}

TEST_F(ReplaceContents, ALeftoverOfAKilledRunIsRemovedFirst) {
    const Fixture f = SmallPayload();
    site_ = std::make_unique<FakeSite>();
    site_->files[FakeSite::kTarget] = Bytes(4, 1);
    site_->files[FakeSite::kTemporary] = Bytes(99, 7);
    TReadOnlyMemoryStream source(f.container.data(), f.container.size());
    ReplaceWithPayload(source, Carried(RecordOf(f.payload)), *site_);
    ASSERT_FALSE(site_->log.empty());
    EXPECT_EQ(site_->log.front(), "remove leftover");
    EXPECT_EQ(site_->files[FakeSite::kTarget], f.payload);
    EXPECT_TRUE(site_->Others().empty());
}

TEST_F(ReplaceContents, ARefusedTargetIsToldBeforeAnyFaultOfThePayloadAndNothingIsWritten) {
    const Fixture f = SmallPayload();
    const Bytes cut(f.container.begin(), f.container.begin() + 10);
    const Bytes record = RecordOf(f.payload);
    struct Case {
        const char* name;
        Bytes container;
        std::optional<Bytes> record;
    };
    const Case cases[] = {
        {"container cut short", cut, record},
        {"record of another size", f.container, Bytes(record.begin(), record.end() - 1)},
        {"record of another size, container cut short", cut, Bytes(12, 0)},
    };
    const Bytes old(5, 9);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        site_ = std::make_unique<FakeSite>();
        site_->targetRefused = true;
        site_->files[FakeSite::kTarget] = old;
        TReadOnlyMemoryStream source(c.container.data(), c.container.size());
        EXPECT_THROW(ReplaceWithPayload(source, Carried(c.record), *site_), EFCreateError);
        EXPECT_EQ(site_->log, (std::vector<std::string>{"remove leftover", "check target"}));
        EXPECT_EQ(site_->files[FakeSite::kTarget], old);
    }
}

TEST_F(ReplaceContents, AnyChangedByteOfTheContainerNeverCostsTheOldBytes) {
    // Each byte of the container flipped in turn: the replacement either
    // fails with the read error, never switching the temporary file in, or
    // (for bytes the decoder does not use) writes exactly the payload.
    const Fixture f = SmallPayload();
    const Bytes old(777, 0x5A);
    for (std::size_t i = 0; i < f.container.size(); ++i) {
        SCOPED_TRACE(i);
        Bytes damaged = f.container;
        damaged[i] ^= 0x41;
        std::string error = Replace(damaged, RecordOf(f.payload), old);
        if (error.empty()) {
            EXPECT_EQ(site_->files[FakeSite::kTarget], f.payload);
        } else {
            EXPECT_EQ(error, "ストリームからの読み込みエラー");
            EXPECT_EQ(site_->files[FakeSite::kTarget], old);
            EXPECT_FALSE(site_->Switched()) << "a damaged payload reached the target";
        }
        EXPECT_TRUE(site_->Others().empty());
    }
}

TEST_F(ReplaceContents, ACutContainerOrWrongRecordLeavesTheOldBytes) {
    const Fixture f = SmallPayload();
    const Bytes old = {'o', 'l', 'd'};
    payload::ChecksumRecord wrongLength = SumOf(f.payload);
    wrongLength.decodedLength += 1;
    const Bytes record = RecordOf(f.payload);
    Bytes longer = record;
    longer.push_back(0);
    struct Case {
        const char* name;
        Bytes container;
        std::optional<Bytes> record;
    };
    const Case cases[] = {
        {"cut in the header", Bytes(f.container.begin(), f.container.begin() + 10), record},
        {"cut in the tokens", Bytes(f.container.begin(), f.container.end() - 5), std::nullopt},
        {"record of another payload", f.container, RecordOf(old)},
        {"record with another length", f.container, RecordBytes(wrongLength)},
        {"record one byte short", f.container, Bytes(record.begin(), record.end() - 1)},
        {"record one byte long", f.container, longer},
        {"record empty", f.container, Bytes()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Replace(c.container, c.record, old), "ストリームからの読み込みエラー");
        EXPECT_EQ(site_->files[FakeSite::kTarget], old);
        EXPECT_FALSE(site_->Switched());
        EXPECT_TRUE(site_->Others().empty());
    }
}

TEST_F(ReplaceContents, AFailureOfAnyOperationLeavesTheOldFileAndNoTemporary) {
    // A payload of 2.5 MiB is decoded into the temporary file in two writes
    // (1 MiB once 2 MiB are pending, then the rest), over an old file and
    // over none. Every operation fails once in turn: the target is then
    // exactly as it was, and the temporary file is gone.
    const long length = 5 * (1 << 19);
    const Bytes container = TokenWriter().RunOf('n', length).Container(std::int32_t(length));
    const Bytes payload(std::size_t(length), 'n');
    Bytes old(3 << 20);
    for (std::size_t i = 0; i < old.size(); ++i) old[i] = std::uint8_t(i * 31);
    for (const std::optional<Bytes>& before : {std::optional<Bytes>(old), std::optional<Bytes>()}) {
        ASSERT_EQ(Replace(container, RecordOf(payload), before), "");
        const int total = site_->Operations();
        ASSERT_EQ(total, 7);  // leftover, check, create, two writes, close, switch
        // Removing a leftover has no failure to report (there may be none):
        // every later operation fails in turn.
        for (int k = 2; k <= total; ++k) {
            SCOPED_TRACE(testing::Message() << (before ? "old file" : "no file") << ", failing operation " << k);
            EXPECT_NE(Replace(container, RecordOf(payload), before, k), "");
            if (before)
                EXPECT_EQ(site_->files[FakeSite::kTarget], *before);
            else
                EXPECT_EQ(site_->files.count(FakeSite::kTarget), 0u);
            EXPECT_TRUE(site_->Others().empty());
        }
    }
}

}  // namespace
