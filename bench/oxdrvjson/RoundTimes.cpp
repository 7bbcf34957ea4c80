/*
 * Collects paired times and runs the parts that produce them. alternate stores each subject time
 * twice, beside the floor and beside the reference, so both ratios rest on the same subject runs.
 */
#include "RoundTimes.h"

#include "benchreport.h"

#include <algorithm>
#include <chrono>
#include <numeric>
#include <utility>

namespace oxbench {

void RoundTimes::add(double subjectMs, double floorMs)
{
    subject_.push_back(subjectMs);
    floor_.push_back(floorMs);
}

double RoundTimes::subjectTotal() const
{
    return std::accumulate(subject_.begin(), subject_.end(), 0.0);
}

double RoundTimes::floorTotal() const
{
    return std::accumulate(floor_.begin(), floor_.end(), 0.0);
}

double RoundTimes::medianRatio() const
{
    std::vector<double> ratios;
    // Rounds with a floor of zero or less are left out of the ratios, though the totals still
    // include them.
    for (std::size_t i = 0; i < subject_.size(); ++i)
        if (floor_[i] > 0)
            ratios.push_back(subject_[i] / floor_[i]);
    return bench::median(std::move(ratios));
}

double timeRound(int count, const std::function<bool()>& step)
{
    int failed = 0;
    const auto start = std::chrono::steady_clock::now();
    // A failed step does not stop the round, but its time is then replaced by -1.
    for (int i = 0; i < count; ++i)
        failed += !step();
    const auto took = std::chrono::steady_clock::now() - start;
    return failed ? -1 : std::chrono::duration<double, std::milli>(took).count();
}

AlternatingRounds alternate(int rounds, const std::function<double()>& subject, const std::function<double()>& floor,
                            const std::function<double()>& reference)
{
    const std::function<double()>* parts[] = {&subject, &floor, &reference};
    AlternatingRounds result;
    for (int round = 0; round < rounds; ++round) {
        double ms[3] = {};
        for (int step = 0; step < 3; ++step) {
            // Round 0 runs subject, floor, reference; round 1 starts with the floor and ends with
            // the subject.
            const int part = (round + step) % 3;
            ms[part] = (*parts[part])();
        }
        result.failures += ms[0] < 0 || ms[1] < 0 || ms[2] < 0;
        result.overFloor.add(ms[0], ms[1]);
        result.overReference.add(ms[0], ms[2]);
    }
    return result;
}

} // namespace oxbench
