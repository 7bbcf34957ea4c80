#pragma once

// How a benchmark reports: the medians of its runs and the one line that
// tools/run-benchmarks.sh reads and checks against the goal:
//
//   BENCH <name>: <figure> <unit> floor <floor> <unit> ratio <r> goal <= <g>
//
// Plain C++ (the driver benchmarks have no Qt).

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// The line scripts read, with a ratio the benchmark worked out itself (the
// median of paired runs' own ratios, say).
inline void benchLine(const char* name, double value, double floor, const char* unit, double goal, double ratio)
{
    std::printf("BENCH %s: %.3f %s floor %.3f %s ratio %.2f goal <= %g\n", name, value, unit, floor, unit, ratio,
                goal);
    std::fflush(stdout);
}

// The line scripts read; the ratio is the figure over the floor.
inline void benchLine(const char* name, double value, double floor, const char* unit, double goal)
{
    benchLine(name, value, floor, unit, goal, floor > 0 ? value / floor : 0.0);
}

// How many turns a benchmark of `size` units takes: up to `most`, with `least`
// units a turn at the least, so that a turn is not a few scheduler slices long
// (one turn for fewer). Many short turns let both sides meet the same load of a
// busy machine; their median ratio is not swayed by a burst of it in one turn.
inline int turnsOf(int size, int least, int most = 20)
{
    return std::clamp(size / least, 1, most);
}

// Runs of the figure made side by side with runs of its floor (run i of each
// one after the other), on a machine whose load may change from one pair to
// the next: the medians of both, and as the ratio the median of the pairs'
// own ratios, which a busy spell that slows one pair does not move.
inline void pairedReport(const char* name, const std::vector<double>& runs, const std::vector<double>& floor,
                         const char* unit, double goal)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < runs.size() && i < floor.size(); ++i) {
        if (floor[i] > 0)
            ratios.push_back(runs[i] / floor[i]);
    }
    const double ratio = median(ratios);
    std::printf("%s: %zu pairs, median %.3f %s (min %.3f, max %.3f), floor median %.3f %s (min %.3f, max %.3f), "
                "pair ratios %.2f..%.2f, median %.2f\n",
                name, ratios.size(), median(runs), unit, *std::min_element(runs.begin(), runs.end()),
                *std::max_element(runs.begin(), runs.end()), median(floor), unit,
                *std::min_element(floor.begin(), floor.end()), *std::max_element(floor.begin(), floor.end()),
                ratios.empty() ? 0.0 : *std::min_element(ratios.begin(), ratios.end()),
                ratios.empty() ? 0.0 : *std::max_element(ratios.begin(), ratios.end()), ratio);
    benchLine(name, median(runs), median(floor), unit, goal, ratio);
}

} // namespace bench
