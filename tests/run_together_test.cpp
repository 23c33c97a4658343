// The encoder's two-core helper: both pieces of work run, a failure on
// either side reaches the caller, and a main done first is told, while it
// waits, to report the helper's work.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "run_together.h"

namespace {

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

// The helper ends only once main, done at once, has been told twice that
// it waits (or after a minute, when it never is). Without threads the
// helper runs first and main never waits.
TEST(RunTogether, MainDoneFirstIsToldWhileItWaits) {
    std::atomic<int> told{0};
    std::atomic<bool> helperDone{false};
    const auto helper = [&] {
#if UPDATER_TWO_CORES
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (told < 2 && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
#endif
        helperDone = true;
    };
    RunTogether(
        helper, [] {}, [&] { ++told; });
    EXPECT_TRUE(helperDone);
#if UPDATER_TWO_CORES
    EXPECT_GE(told.load(), 2);
#else
    EXPECT_EQ(told.load(), 0);
#endif
}

}  // namespace
