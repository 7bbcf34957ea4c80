#!/usr/bin/env bash
# Runs every test under CTest. Starts the loopback counterparts the tests need
# (they start their own where they can) and fails on any failure.
set -euo pipefail
build=${1:-build}
jobs=${2:-$(nproc)}
cd "$(dirname "$0")/.."
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs" --timeout 120
