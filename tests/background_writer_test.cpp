// The packer's background writer and its two-core helper: bytes arrive in
// order and whole, a short write surfaces as the write error, and a failure
// on either side of RunTogether reaches the caller.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "background_writer.h"
#include "exceptions.h"
#include "run_together.h"
#include "stream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Accepts at most `capacity` bytes in all.
class LimitedStream : public TStream {
public:
    explicit LimitedStream(std::size_t capacity) : capacity_(capacity) {}
    std::size_t Read(void*, std::size_t) override { return 0; }
    std::size_t Write(const void* buffer, std::size_t count) override {
        const std::size_t n = std::min(count, capacity_ - bytes.size());
        auto p = static_cast<const std::uint8_t*>(buffer);
        bytes.insert(bytes.end(), p, p + n);
        return n;
    }
    Bytes bytes;

private:
    std::size_t capacity_;
};

Bytes Pattern(std::size_t size, unsigned seed) {
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i) b[i] = std::uint8_t(i * 31 + seed);
    return b;
}

TEST(BackgroundWriter, DeliversEveryWriteInOrderAndWhole) {
    LimitedStream target(SIZE_MAX);
    Bytes want;
    {
        TBackgroundWriter writer(target);
        // Sizes that grow and shrink, so each buffer is reused at other sizes.
        for (std::size_t size : {1u << 20, 3u, 1u << 20, (3u << 20) + 5, 17u, 0u, 1u << 16}) {
            const Bytes chunk = Pattern(size, unsigned(want.size()));
            writer.WriteBuffer(chunk.data(), chunk.size());
            want.insert(want.end(), chunk.begin(), chunk.end());
        }
        writer.Finish();
        EXPECT_EQ(target.bytes.size(), want.size());
    }
    EXPECT_TRUE(target.bytes == want);
}

TEST(BackgroundWriter, AShortWriteIsTheWriteErrorByFinishAtTheLatest) {
    LimitedStream target(1000);
    TBackgroundWriter writer(target);
    const Bytes chunk = Pattern(600, 1);
    bool raised = false;
    try {
        for (int i = 0; i < 4; ++i) writer.WriteBuffer(chunk.data(), chunk.size());
        writer.Finish();
    } catch (const EWriteError& e) {
        raised = true;
        EXPECT_EQ(e.Message(), msg::kWriteError);
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(target.bytes.size(), 1000u);
}

TEST(BackgroundWriter, EndsWithoutFinishOnceItsWriteIsDone) {
    LimitedStream target(SIZE_MAX);
    {
        TBackgroundWriter writer(target);
        const Bytes chunk = Pattern(1 << 20, 2);
        writer.WriteBuffer(chunk.data(), chunk.size());
    }
    EXPECT_EQ(target.bytes.size(), std::size_t(1) << 20);
}

TEST(RunTogether, RunsBothAndRaisesAFailureOfEither) {
    std::atomic<int> ran{0};
    RunTogether([&] { ran += 1; }, [&] { ran += 2; });
    EXPECT_EQ(ran.load(), 3);

    ran = 0;
    EXPECT_THROW(RunTogether([&] { throw std::runtime_error("helper"); }, [&] { ran += 2; }), std::runtime_error);
    EXPECT_EQ(ran.load(), 2) << "main still runs to its end";
    try {
        RunTogether([&] { throw std::logic_error("helper"); }, [&] { throw std::runtime_error("main"); });
        ADD_FAILURE() << "nothing raised";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "main");
    }
}

}  // namespace
