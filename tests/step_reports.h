// What an encoder reports of its steps, recorded and checked: every step in
// its order, each from 0 at its start, rising, to 1 at its end.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <utility>
#include <vector>

template <typename Step>
struct StepReports {
    std::vector<std::pair<Step, double>> reports;

    void Add(Step step, double done) { reports.emplace_back(step, done); }

    // How many reports each of `order`'s steps had, after checking that the
    // steps came in that order, each whole.
    std::vector<std::size_t> Check(const std::vector<Step>& order) const {
        std::vector<std::size_t> counts;
        std::size_t i = 0;
        for (Step step : order) {
            const std::size_t first = i;
            for (; i < reports.size() && reports[i].first == step; ++i) {
                EXPECT_GE(reports[i].second, 0.0) << "report " << i;
                EXPECT_LE(reports[i].second, 1.0) << "report " << i;
                if (i > first) {
                    EXPECT_GE(reports[i].second, reports[i - 1].second) << "report " << i;
                }
            }
            counts.push_back(i - first);
            if (i == first) {
                ADD_FAILURE() << "step " << int(step) << " not reported at report " << i;
                continue;
            }
            EXPECT_EQ(reports[first].second, 0.0) << "start of step " << int(step);
            EXPECT_EQ(reports[i - 1].second, 1.0) << "end of step " << int(step);
        }
        EXPECT_EQ(i, reports.size()) << "reports after the last step";
        return counts;
    }
};
