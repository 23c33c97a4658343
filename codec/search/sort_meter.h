// How far a suffix sort has come, for its progress reports: the passes over
// each level's text so far, every position weighed by what it costs in its
// pass, against what the whole sort is expected to cost. The levels below a
// level are first expected to cost half of what the level itself does, and
// once its reduced text's length is known, what a level of that length and
// those below it cost. The weights were timed on executables of 60 MB: the
// induction passes and the naming reach far into the result and the text;
// classifying, clearing and seeding go through it in order.
#pragma once

#include <algorithm>
#include <cstdint>

#include "suffix_array.h"

namespace sortmeter {

constexpr double kClassifyWeight = 1, kClearWeight = 0.5, kSeedWeight = 1, kInduceLWeight = 2, kInduceSWeight = 5,
                 kCollectWeight = 1, kNameWeight = 4, kMapWeight = 1;
constexpr double kLevelWeight = kClassifyWeight + 2 * (kClearWeight + kSeedWeight + kInduceLWeight + kInduceSWeight) +
                                kCollectWeight + kNameWeight + kMapWeight;
constexpr double kReducedCost = 1.4;  // a position of a reduced text (four-byte names) against one of the input
constexpr double kBelowShare = 0.5;   // the levels below a level against the level
constexpr std::int64_t kTickMask = (1 << 20) - 1;  // positions between counts

class SortMeter {
public:
    SortMeter(const SortProgressFn& report, std::int32_t n)
        : report_(report), expected_(LevelCost(1, n) * (1 + kBelowShare)) {}

    void Add(double units) {
        done_ += units;
        if (!report_) return;
        shown_ = std::max(shown_, std::min(done_ / expected_, kMost));
        report_(shown_);
    }
    // A level of n positions, each costing `perPosition`, has reduced its
    // text to n1 names, and sorts them in a level below unless every name is
    // unique.
    void Reduced(double perPosition, std::int32_t n, std::int32_t n1, bool recurses) {
        expected_ +=
            (recurses ? LevelCost(kReducedCost, n1) * (1 + kBelowShare) : 0) - LevelCost(perPosition, n) * kBelowShare;
        expected_ = std::max(expected_, 1.0);
    }
    void End() {
        if (report_) report_(1.0);
    }

private:
    static constexpr double kMost = 0.99;  // until the sort has ended

    static double LevelCost(double perPosition, std::int32_t n) { return kLevelWeight * perPosition * double(n); }

    const SortProgressFn& report_;
    double expected_, done_ = 0, shown_ = 0;
};

// One pass over a level, counted into the meter every 2^20 positions.
class Pass {
public:
    Pass(SortMeter& meter, double weight) : meter_(meter), weight_(weight) {}
    // k positions of the pass are done.
    void At(std::int64_t k) {
        if ((k & kTickMask) == 0 && k > counted_) Count(k);
    }
    void End(std::int64_t total) { Count(total); }

private:
    void Count(std::int64_t k) {
        meter_.Add(weight_ * double(k - counted_));
        counted_ = k;
    }

    SortMeter& meter_;
    double weight_;
    std::int64_t counted_ = 0;
};

}  // namespace sortmeter
