#!/usr/bin/env python3
"""Prints, for each test that failed in a CTest build tree, its first failure
in a few short lines: a reader of a long log's last lines only sees why each
failed, not only that it did.

Usage: failure-summary.py BUILD_DIR [BUILD_DIR ...]
"""

import re
import sys
from pathlib import Path

MAX_LINES = 7      # lines of each failure
MAX_WIDTH = 220    # characters of each line
MAX_TESTS = 5      # failed tests summarised per tree

SEPARATOR = "-" * 58


def outputs(log_text):
    """The output of each test in CTest's LastTest.log, by test number."""
    found = {}
    pattern = re.compile(r"^(\d+)/\d+ Test: .*?$.*?^Output:\n" + SEPARATOR + r"\n(.*?)<end of output>",
                         re.M | re.S)
    for match in pattern.finditer(log_text):
        found[match.group(1)] = match.group(2)
    return found


def first_failure(output):
    lines = output.splitlines()
    for i, line in enumerate(lines):
        # gtest: "file:line: Failure", then the expectation and its message.
        if re.search(r":\d+: Failure$", line):
            picked = [Path(line.split(":")[0]).name + ":" + ":".join(line.split(":")[1:])]
            picked += [l for l in lines[i + 1:] if l.strip()][:MAX_LINES - 1]
            return picked
    # No gtest failure: the end of the output (a crash, a script's message).
    return [l for l in lines if l.strip()][-MAX_LINES:]


def shorten(line):
    line = line.rstrip()
    return line if len(line) <= MAX_WIDTH else line[:MAX_WIDTH - 1] + "…"


def main(trees):
    for tree in trees:
        temporary = Path(tree) / "Testing" / "Temporary"
        failed_log = temporary / "LastTestsFailed.log"
        if not failed_log.is_file() or not failed_log.stat().st_size:
            continue
        try:
            texts = outputs((temporary / "LastTest.log").read_text(errors="replace"))
        except OSError:
            texts = {}
        failed = [l.strip() for l in failed_log.read_text(errors="replace").splitlines() if l.strip()]
        for entry in failed[:MAX_TESTS]:
            number, _, name = entry.partition(":")
            print(f"{tree}: {name} failed:")
            for line in first_failure(texts.get(number, "")) or ["(no output recorded)"]:
                print("    " + shorten(line))
        if len(failed) > MAX_TESTS:
            print(f"{tree}: {len(failed) - MAX_TESTS} more failed tests (see above)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
