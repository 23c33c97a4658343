// The benchmarks' timer: the best of at least three runs and of half a
// second's worth of them, so a short run is not one sample of the clock.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>

inline double BestSeconds(const std::function<void()>& run) {
    using Clock = std::chrono::steady_clock;
    double best = 1e9, total = 0;
    for (int i = 0; i < 3 || total < 0.5; ++i) {
        const auto t0 = Clock::now();
        run();
        const double s = std::chrono::duration<double>(Clock::now() - t0).count();
        best = std::min(best, s);
        total += s;
    }
    return best;
}
