#!/usr/bin/env bash
# Runs every benchmark built under <build>/bench; each ends with its BENCH line.
# A benchmark that fails is named at the end (and the script fails); the others
# still run.
set -uo pipefail
build=${1:-build-release}
shopt -s nullglob
ran=0
failed=()
# What the build just wrote goes to the disk first: writes held back while the
# kernel flushes a build's gigabyte would weigh on the benchmarks that write
# (and not on floors that do not).
sync
while IFS= read -r bench; do
    # Skip the generated folders (bench_*_autogen) beside the programs.
    [ -f "$bench" ] && [ -x "$bench" ] || continue
    echo "== $(basename "$bench")"
    if ! "$bench"; then
        failed+=("$(basename "$bench")")
    fi
    ran=$((ran + 1))
done < <(find "$build/bench" -type f -name "bench_*" -perm -u+x 2>/dev/null | sort)
echo "benchmarks run: $ran"
if [ ${#failed[@]} -gt 0 ]; then
    echo "benchmarks failed: ${failed[*]}"
    exit 1
fi
