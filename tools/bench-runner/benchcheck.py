#!/usr/bin/env python3
"""Judges the BENCH lines of a benchmark run against their goals.

Reads the lines that tools/run-benchmarks.sh collected, one a line:
    <scale>\t<program>\t<BENCH line>
(<scale> is "-" for a program run at its default size without being asked,
else the VL_BENCH_SCALE it ran with), and prints:
  - every line whose ratio is over its goal (or that cannot be read: a line
    without a number for its ratio would otherwise pass unseen);
  - for the programs run at several sizes, a table of each line at its sizes
    with how the ratio grew from the default (scale 1) to the largest, beside
    its goal (GROWTH_GOAL);
and exits 1 if any goal is missed, else 0.

VL_BENCH_GOAL_SCALE=<f> multiplies every goal (0.5 halves them: a way to see
the run fail on purpose).
"""

import math
import os
import re
import sys

GROWTH_GOAL = 1.25
LINE = re.compile(
    r"^BENCH (?P<name>\S+): (?P<value>\S+) (?P<unit>\S+) floor (?P<floor>\S+) (?P<funit>\S+) "
    r"ratio (?P<ratio>\S+) goal <= (?P<goal>\S+)\s*$")


def number(text):
    try:
        value = float(text)
    except ValueError:
        return None
    return value if math.isfinite(value) else None


def goal_scale():
    text = os.environ.get("VL_BENCH_GOAL_SCALE", "")
    if not text:
        return 1.0
    value = number(text)
    if value is None or value <= 0:
        sys.exit('benchcheck: VL_BENCH_GOAL_SCALE="%s" is not a positive number' % text)
    return value


def main(path):
    scale_goals = goal_scale()
    misses = []
    # (program, base name) -> {scale: (size, ratio)}
    sized = {}
    sized_programs = set()
    named_sizes = set()
    count = 0
    with open(path, encoding="utf-8", errors="replace") as results:
        for raw in results:
            raw = raw.rstrip("\n")
            if not raw:
                continue
            run_scale, program, line = raw.split("\t", 2)
            count += 1
            match = LINE.match(line)
            ratio = number(match.group("ratio")) if match else None
            goal = number(match.group("goal")) if match else None
            if ratio is None or goal is None:
                misses.append("unreadable (%s): %s" % (program, line))
                continue
            if ratio > goal * scale_goals:
                misses.append("over its goal: %s" % line)
            if run_scale == "-":
                continue
            sized_programs.add(program)
            name = match.group("name")
            if "@" not in name:
                continue
            named_sizes.add(program)
            base, size = name.split("@", 1)
            sized.setdefault((program, base), {})[float(run_scale)] = (size, ratio)

    for program in sorted(sized_programs - named_sizes):
        misses.append("%s ran at several sizes but its lines name no size (bench::benchSize, benchLabel)" % program)

    print("BENCH lines read: %d" % count)
    if sized:
        print("How cost grows (ratio at each size; growth = ratio at the largest / ratio at the default):")
    for (program, base), by_scale in sorted(sized.items()):
        cells = ["@%s ratio %.2f" % by_scale[s] for s in sorted(by_scale)]
        largest = max(by_scale)
        growth_text = ""
        if 1.0 in by_scale and largest > 1.0:
            default_ratio = by_scale[1.0][1]
            growth = by_scale[largest][1] / default_ratio if default_ratio > 0 else math.inf
            goal = GROWTH_GOAL * scale_goals
            growth_text = "; growth %.2f goal <= %g" % (growth, goal)
            if growth > goal:
                misses.append("grows past its goal: %s %s%s" % (base, " | ".join(cells), growth_text))
        else:
            # A size whose run failed or printed no line leaves nothing to compare.
            misses.append("%s: no line at the default size and at a larger one to compare (%s)"
                          % (base, " | ".join(cells)))
        print("SIZES %s: %s%s" % (base, " | ".join(cells), growth_text))

    if misses:
        print("goals missed: %d" % len(misses))
        for miss in misses:
            print("  " + miss)
        return 1
    print("every goal met")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: benchcheck.py <results>")
    sys.exit(main(sys.argv[1]))
