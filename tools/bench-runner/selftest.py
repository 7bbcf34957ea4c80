#!/usr/bin/env python3
"""Self-test of tools/run-benchmarks.sh: a build folder of small fake
benchmark programs (shell scripts printing BENCH lines), run through the real
script; what it lists and how it exits is checked case by case."""

import os
import stat
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "run-benchmarks.sh")

# A fake that prints its line at the size it was asked for; the ratio at each
# scale comes from the table given to it ("0.1=1.0 1=1.1 10=1.2").
SIZED_FAKE = """#!/bin/sh
scale=${VL_BENCH_SCALE:-1}
size=$(awk -v s="$scale" 'BEGIN { printf "%d", 1000 * s }')
ratio=1.0
for pair in RATIOS; do
    [ "${pair%%=*}" = "$scale" ] && ratio=${pair#*=}
done
echo "some detail line"
echo "BENCH NAME@$size: 2.000 ms floor 1.000 ms ratio $ratio goal <= 2"
"""


class RunBenchmarks(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.build = self.dir.name
        os.makedirs(os.path.join(self.build, "bench", "bench_x_autogen"))
        self.sized = os.path.join(self.build, "sized.txt")
        with open(self.sized, "w") as f:
            f.write("# programs run at three sizes\n")

    def tearDown(self):
        self.dir.cleanup()

    def program(self, name, body, sized=False, folder="bench"):
        path = os.path.join(self.build, folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(body)
        os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
        if sized:
            with open(self.sized, "a") as f:
                f.write(name + "\n")

    def fixed(self, name, line, status=0):
        self.program(name, "#!/bin/sh\necho '%s'\nexit %d\n" % (line, status))

    def growing(self, name, bench_name, ratios):
        self.program(name, SIZED_FAKE.replace("RATIOS", ratios).replace("NAME", bench_name), sized=True)

    def run_script(self, **env):
        environment = dict(os.environ, VL_BENCH_SIZED=self.sized)
        environment.pop("VL_BENCH_GOAL_SCALE", None)
        environment.pop("VL_BENCH_SCALE", None)
        environment.update(env)
        done = subprocess.run(["bash", SCRIPT, self.build], env=environment, capture_output=True, text=True,
                              timeout=120)
        return done.returncode, done.stdout

    def test_all_within_goal_passes(self):
        self.fixed("bench_a", "BENCH a-one: 1.500 ms floor 1.000 ms ratio 1.50 goal <= 2")
        self.program("bench_b", "#!/bin/sh\necho 'BENCH b-mem: 30.0 MiB floor 20.0 MiB ratio 1.50 goal <= 3'\n"
                                "echo 'BENCH b-two: 1.0 ms floor 1.0 ms ratio 1.00 goal <= 1.5'\n", folder="bench/rvk10")
        self.growing("bench_c", "c-grow", "0.1=1.3 1=1.2 10=1.3")
        code, out = self.run_script()
        self.assertEqual(code, 0, out)
        self.assertIn("every goal met", out)
        self.assertIn("BENCH lines read: 6", out)
        self.assertIn("SIZES c-grow: @100 ratio 1.30 | @1000 ratio 1.20 | @10000 ratio 1.30; growth 1.08 goal <= 1.25",
                      out)

    def test_every_line_over_its_goal_is_listed_after_all_ran(self):
        # The first program is over its goal; the ones after it still run.
        self.fixed("bench_a", "BENCH a-slow: 3.000 ms floor 1.000 ms ratio 3.00 goal <= 2")
        self.fixed("bench_b", "BENCH b-fine: 1.000 ms floor 1.000 ms ratio 1.00 goal <= 2")
        self.fixed("bench_c", "BENCH c-slow: 2.100 ms floor 1.000 ms ratio 2.10 goal <= 2")
        code, out = self.run_script()
        self.assertEqual(code, 1, out)
        self.assertIn("== bench_c", out)
        self.assertIn("goals missed: 2", out)
        self.assertIn("over its goal: BENCH a-slow:", out)
        self.assertIn("over its goal: BENCH c-slow:", out)
        self.assertNotIn("over its goal: BENCH b-fine", out)

    def test_line_at_its_goal_passes(self):
        self.fixed("bench_a", "BENCH a-edge: 2.000 ms floor 1.000 ms ratio 2.00 goal <= 2")
        self.assertEqual(self.run_script()[0], 0)

    def test_goal_scale_breaks_a_goal_on_purpose(self):
        self.fixed("bench_a", "BENCH a-one: 1.500 ms floor 1.000 ms ratio 1.50 goal <= 2")
        self.assertEqual(self.run_script()[0], 0)
        code, out = self.run_script(VL_BENCH_GOAL_SCALE="0.5")
        self.assertEqual(code, 1, out)
        self.assertIn("over its goal: BENCH a-one:", out)

    def test_unreadable_ratio_fails(self):
        for line in ("BENCH a-nan: nan ms floor 0.000 ms ratio nan goal <= 2",
                     "BENCH a-inf: 1.0 ms floor 0.000 ms ratio inf goal <= 2",
                     "BENCH a-short: 1.0 ms"):
            with self.subTest(line=line):
                self.fixed("bench_a", line)
                code, out = self.run_script()
                self.assertEqual(code, 1, out)
                self.assertIn("unreadable (bench_a): " + line, out)

    def test_failed_program_fails_the_run_and_the_rest_still_runs(self):
        self.fixed("bench_a", "BENCH a-one: 1.0 ms floor 1.0 ms ratio 1.00 goal <= 2", status=3)
        self.fixed("bench_b", "BENCH b-one: 1.0 ms floor 1.0 ms ratio 1.00 goal <= 2")
        code, out = self.run_script()
        self.assertEqual(code, 1, out)
        self.assertIn("== bench_b", out)
        self.assertIn("benchmarks failed: bench_a", out)

    def test_cost_growing_with_size_fails(self):
        # Within its goal of 2 at every size, but the ratio at ten times the
        # size is 1.5 times the one at the default.
        self.growing("bench_c", "c-grow", "0.1=1.0 1=1.2 10=1.8")
        code, out = self.run_script()
        self.assertEqual(code, 1, out)
        self.assertIn("grows past its goal: c-grow", out)
        self.assertIn("growth 1.50 goal <= 1.25", out)
        self.assertNotIn("over its goal", out)

    def test_sized_program_runs_at_each_scale(self):
        self.growing("bench_c", "c-grow", "0.1=1.0 1=1.0 10=1.0")
        code, out = self.run_script()
        self.assertEqual(code, 0, out)
        for scale in ("0.1", "1", "10"):
            self.assertIn("== bench_c (size x %s)" % scale, out)
        self.assertIn("BENCH lines read: 3", out)

    def test_sized_program_failing_at_one_size_fails_the_comparison(self):
        # Its line at ten times the size is missing (the run there failed).
        self.program("bench_c", "#!/bin/sh\n[ \"$VL_BENCH_SCALE\" = 10 ] && exit 1\n"
                                "echo \"BENCH c-part@$VL_BENCH_SCALE: 1.0 ms floor 1.0 ms ratio 1.00 goal <= 2\"\n",
                     sized=True)
        code, out = self.run_script()
        self.assertEqual(code, 1, out)
        self.assertIn("benchmarks failed: bench_c (size x 10)", out)
        self.assertIn("c-part: no line at the default size and at a larger one to compare", out)

    def test_sized_program_that_names_no_size_fails(self):
        self.fixed("bench_d", "BENCH d-fixed: 1.0 ms floor 1.0 ms ratio 1.00 goal <= 2")
        with open(self.sized, "a") as f:
            f.write("bench_d\n")
        code, out = self.run_script()
        self.assertEqual(code, 1, out)
        self.assertIn("bench_d ran at several sizes but its lines name no size", out)

    def test_no_benchmark_fails(self):
        code, out = self.run_script()
        self.assertEqual(code, 1, out)
        self.assertIn("no benchmark found", out)


if __name__ == "__main__":
    unittest.main(verbosity=2)
