#!/usr/bin/env bash
# Starts the kitchen terminal with its data in a folder of its own under the
# build tree. Without a display it runs under Xvfb, saves a screenshot of the
# window to <build>/run/screenshot.png and stops after SCREENSHOT_AFTER seconds.
set -euo pipefail
build=${1:-build}
cd "$(dirname "$0")/.."
root=$(pwd)
run="$root/$build/run"
mkdir -p "$run/data" "$run/config" "$run/cache"
export XDG_DATA_HOME="$run/data" XDG_CONFIG_HOME="$run/config" XDG_CACHE_HOME="$run/cache"
app="$root/$build/src/vl4App/vl4App"
args=("$@")
args=("${args[@]:1}")

if [ -n "${DISPLAY:-}" ] && [ -z "${VL_FORCE_XVFB:-}" ]; then
    exec "$app" "${args[@]}"
fi

shot="$run/screenshot.png"
wait_s=${SCREENSHOT_AFTER:-6}
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >"$run/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $app_pid $xvfb 2>/dev/null || true' EXIT
sleep 1
DISPLAY=$display "$app" "${args[@]}" >"$run/vl4App.log" 2>&1 &
app_pid=$!
sleep "$wait_s"
if ! kill -0 "$app_pid" 2>/dev/null; then
    echo "vl4App ended early; its log:" >&2
    cat "$run/vl4App.log" >&2
    exit 1
fi
DISPLAY=$display import -window root "$shot"
echo "No display: the terminal ran under Xvfb; screenshot saved to $shot"
echo "Its log: $run/vl4App.log"
