// The encoder's two-core helper: both pieces of work run, and a failure on
// either side reaches the caller.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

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

}  // namespace
