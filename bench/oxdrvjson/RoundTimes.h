#pragma once
// Times of a subject and of its floor, measured in short alternating rounds
// of one run. Their ratio is the median of the rounds' own ratios: a burst of
// load on a busy machine weighs on the few rounds it falls into, not on the
// figure, while the totals still show both side by side.

#include <functional>
#include <vector>

namespace oxbench {

class RoundTimes {
public:
    // The milliseconds of one round of the subject and of the same round of its floor.
    void add(double subjectMs, double floorMs);

    double subjectTotal() const;
    double floorTotal() const;
    // The median of subject / floor over the rounds (0 without rounds).
    double medianRatio() const;
    std::size_t rounds() const { return subject_.size(); }

private:
    std::vector<double> subject_;
    std::vector<double> floor_;
};

// Runs `step` `count` times: the milliseconds it took, -1 when a step failed.
double timeRound(int count, const std::function<bool()>& step);

// A subject beside its floor and a reference measurement.
struct AlternatingRounds {
    RoundTimes overFloor;
    RoundTimes overReference;
    int failures = 0; // rounds in which a part reported a failure
};

// Plays `rounds` rounds of the three parts (each the milliseconds of one
// round, negative on a failure), each part going first in turn, so that a
// busy machine weighs on all of them alike.
AlternatingRounds alternate(int rounds, const std::function<double()>& subject, const std::function<double()>& floor,
                            const std::function<double()>& reference);

} // namespace oxbench
