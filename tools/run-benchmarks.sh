#!/usr/bin/env bash
# Runs every benchmark built under <build>/bench; each ends with its BENCH line.
set -euo pipefail
build=${1:-build-release}
shopt -s nullglob
ran=0
for bench in "$build"/bench/bench_*; do
    [ -x "$bench" ] || continue
    echo "== $(basename "$bench")"
    "$bench"
    ran=$((ran + 1))
done
echo "benchmarks run: $ran"
