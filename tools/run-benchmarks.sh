#!/usr/bin/env bash
# Runs every benchmark built under <build>/bench; each ends with its BENCH line.
# Those listed in bench/sized-benchmarks.txt run three times, at a tenth, the
# default and ten times their size (VL_BENCH_SCALE, see bench/benchsize.h).
# Then every BENCH line is judged against its goal (tools/bench-runner/benchcheck.py):
# the script fails, listing them, where a line is over its goal, where a ratio
# grows past its goal with the size, or where a benchmark fails; every
# benchmark runs first either way.
#
#   VL_BENCH_FILTER=<regex>    only the programs whose name matches
#   VL_BENCH_SIZED=<file>      the list of programs run at several sizes
#   VL_BENCH_SCALES="<f> ..."  those sizes (default "0.1 1 10")
#   VL_BENCH_GOAL_SCALE=<f>    every goal times f (0.5: a run that fails on purpose)
set -uo pipefail
build=${1:-build-release}
here=$(cd "$(dirname "$0")" && pwd)
sized_list=${VL_BENCH_SIZED:-$here/../bench/sized-benchmarks.txt}
scales=${VL_BENCH_SCALES:-0.1 1 10}
filter=${VL_BENCH_FILTER:-}
shopt -s nullglob
started=$SECONDS
ran=0
failed=()
results=$(mktemp)
output=$(mktemp)
trap 'rm -f "$results" "$output"' EXIT

declare -A sized=()
if [ -f "$sized_list" ]; then
    while read -r name _; do
        case "$name" in ''|'#'*) continue ;; esac
        sized[$name]=1
    done < "$sized_list"
fi

# Runs one program (with VL_BENCH_SCALE=$2 unless "-"); its output goes to the
# screen as it comes and its BENCH lines to the results.
run_one() {
    local bench=$1 scale=$2 name status
    name=$(basename "$bench")
    if [ "$scale" = "-" ]; then
        echo "== $name"
        env -u VL_BENCH_SCALE "$bench" | tee "$output"
    else
        echo "== $name (size x $scale)"
        VL_BENCH_SCALE=$scale "$bench" | tee "$output"
    fi
    status=${PIPESTATUS[0]}
    grep '^BENCH ' "$output" | sed "s|^|$scale\t$name\t|" >> "$results"
    if [ "$status" -ne 0 ]; then
        if [ "$scale" = "-" ]; then failed+=("$name"); else failed+=("$name (size x $scale)"); fi
    fi
    ran=$((ran + 1))
}

# What the build just wrote goes to the disk first: writes held back while the
# kernel flushes a build's gigabyte would weigh on the benchmarks that write
# (and not on floors that do not).
sync
while IFS= read -r bench; do
    # Skip the generated folders (bench_*_autogen) beside the programs.
    [ -f "$bench" ] && [ -x "$bench" ] || continue
    name=$(basename "$bench")
    if [ -n "$filter" ] && ! [[ $name =~ $filter ]]; then
        continue
    fi
    if [ -n "${sized[$name]:-}" ]; then
        for scale in $scales; do
            run_one "$bench" "$scale"
        done
    else
        run_one "$bench" -
    fi
done < <(find "$build/bench" -type f -name "bench_*" -perm -u+x 2>/dev/null | sort)

echo "benchmark runs: $ran, $((SECONDS - started)) s"
status=0
python3 "$here/bench-runner/benchcheck.py" "$results" || status=1
if [ ${#failed[@]} -gt 0 ]; then
    echo "benchmarks failed: ${failed[*]}"
    status=1
fi
if [ "$ran" -eq 0 ]; then
    echo "no benchmark found under $build/bench"
    status=1
fi
exit $status
