#!/usr/bin/env bash
# Runs every test under CTest. Starts the loopback counterparts the tests need
# (they start their own where they can) and fails on any failure.
# The driver libraries' tests run a second time in the sanitizer tree
# (build-sanitize: the driver libraries alone, with ASan and UBSan).
set -uo pipefail
build=${1:-build}
jobs=${2:-$(nproc)}
cd "$(dirname "$0")/.."
# The time limit is a safety net against a hang: a test that waits out a
# register's time-outs takes several times as long on a busy machine.
# Most tests wait on their counterparts and child processes rather than compute:
# twice as many at once as there are cores keeps the cores busy.
test_jobs=$(( jobs * 2 ))
status=0
# The failed tests of each tree, repeated at the very end of the output, where
# a reader of a long log (or of its last lines only) finds them.
failed_list() {
    local log="$1/Testing/Temporary/LastTestsFailed.log"
    [ -s "$log" ] && sed "s|^|  $1: |" "$log"
}
rm -f "$build/Testing/Temporary/LastTestsFailed.log" build-sanitize/Testing/Temporary/LastTestsFailed.log
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$test_jobs" --timeout 300 || status=1

if [ -f rvk10/CMakeLists.txt ] || [ -f oxdrvjson/CMakeLists.txt ]; then
    if [ ! -f build-sanitize/build.ninja ]; then
        cmake --preset sanitize || exit 1
    fi
    cmake --build build-sanitize -j "$jobs" || exit 1
    ctest --preset sanitize -j "$test_jobs" || status=1
fi
if [ "$status" -ne 0 ]; then
    echo "Failed tests (tree: number:name):"
    failed_list "$build"
    failed_list build-sanitize
    python3 tools/failure-summary.py "$build" build-sanitize
fi
exit $status
