#!/usr/bin/env bash
# Starts the cloud stand-in with the demo venue on 127.0.0.1 and the kitchen
# terminal pointed at it, with the terminal's data in a folder of its own under
# the build tree (<build>/run). The stand-in stops when the terminal ends.
#
# Without a display (or with VL_FORCE_XVFB set) the terminal runs under Xvfb:
# the script waits until its window has been drawn, saves a screenshot to
# <build>/run/screenshot.png and stops both programs.
#
#   tools/run-terminal.sh [build-dir] [--with-devices] [extra terminal switches...]
#
# --with-devices also starts, on 127.0.0.1, an emulator of each of the four
# register families (Орбек, RR Electro, Mitsu, Кассатка) and an ESC/POS
# printer, and prints for each what to type on the settings screen; the
# terminal then drives the registers added there through their real drivers
# (without the switch, every register added is the mock register).
#
# The terminal reaches the stand-in through the host "0.0.1:<port>" and the
# domain "127" typed on the sign-in page: http://127.0.0.1:<port>.
set -euo pipefail

build=${1:-build}
[ $# -gt 0 ] && shift
with_devices=""
passed=()
for arg in "$@"; do
    if [ "$arg" = "--with-devices" ]; then
        with_devices=1
    else
        passed+=("$arg")
    fi
done
set -- ${passed[@]+"${passed[@]}"}
cd "$(dirname "$0")/.."
root=$(pwd)
run="$root/$build/run"
app="$root/$build/src/vl4App/vl4App"
standin="$root/tools/cloud-standin/standin.py"
fixture="$root/tools/cloud-standin/fixtures/demo-venue.json"
# The demo venue's active terminal ("Горячий цех 1", department "Горячий цех").
uuid=${VL_RUN_UUID:-7e5a0c1d-0000-4000-8000-00000000c001}
# How long (seconds) to wait for each start-up step before giving up.
limit=${VL_RUN_WAIT:-30}

if [ ! -x "$app" ]; then
    echo "The terminal is not built: $app (run 'make build' first)" >&2
    exit 1
fi

mkdir -p "$run/data" "$run/config" "$run/cache" "$run/runtime"
chmod 700 "$run/runtime"
export XDG_DATA_HOME="$run/data" XDG_CONFIG_HOME="$run/config" XDG_CACHE_HOME="$run/cache" \
    XDG_RUNTIME_DIR="$run/runtime"

standin_pid=""
xvfb_pid=""
app_pid=""
device_pids=()
cleanup() {
    local pid
    for pid in "$app_pid" "$standin_pid" ${device_pids[@]+"${device_pids[@]}"} "$xvfb_pid"; do
        if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Polls a condition (a shell command) every 0.1 s for at most $limit seconds.
wait_for() {
    local what=$1
    shift
    local tries=$((limit * 10))
    until "$@"; do
        tries=$((tries - 1))
        if [ "$tries" -le 0 ]; then
            echo "Gave up waiting for $what after ${limit}s" >&2
            return 1
        fi
        sleep 0.1
    done
}

alive() { kill -0 "$1" 2>/dev/null; }

# --- the cloud stand-in --------------------------------------------------------
port_file="$run/standin.port"
rm -f "$port_file"
python3 "$standin" --port 0 --port-file "$port_file" --fixture "$fixture" >"$run/standin.log" 2>&1 &
standin_pid=$!
port_ready() {
    alive "$standin_pid" || { echo "The cloud stand-in ended; its log:" >&2; cat "$run/standin.log" >&2; exit 1; }
    [ -s "$port_file" ]
}
wait_for "the cloud stand-in" port_ready
port=$(tr -d '[:space:]' <"$port_file")
host="0.0.1:$port"

cat <<EOF
Cloud stand-in (demo venue "Бистро «Велмора»") on http://127.0.0.1:$port  (log: $run/standin.log)
Terminal data: $run
Sign in with the domain "127"; the terminal's host is $host, so it calls
http://127.0.0.1:$port/terminal/... . PIN codes: 1111 Анна (manager),
2222 Борис (cook), 3333 Вера (waiter), 4444 the senior waiter.
EOF

# --- the register and printer emulators (--with-devices) -----------------------
# Starts an emulator in the background with its output in $run/<name>.log.
start_device() {
    local name=$1
    shift
    rm -f "$run/$name.log"
    "$@" >"$run/$name.log" 2>&1 &
    device_pids+=($!)
    device_pid=$!
}
# The port of the "LISTENING <port>" line that each emulator prints once it
# accepts connections.
listening_port() {
    local what=$1 log=$2
    device_port=""
    port_line() {
        alive "$device_pid" || { echo "The $what ended; its log:" >&2; cat "$log" >&2; exit 1; }
        device_port=$(sed -n 's/^LISTENING \([0-9][0-9]*\)$/\1/p' "$log" | head -n1)
        [ -n "$device_port" ]
    }
    wait_for "the $what" port_line
}

if [ -n "$with_devices" ]; then
    missing=()
    for target in rvk10-emulator oxdrvjson-emulator; do
        [ -x "$root/$build/tools/$target/$target" ] || missing+=("$target")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Building ${missing[*]}..."
        cmake --build "$root/$build" --target "${missing[@]}" >/dev/null
    fi
    start_device orbek "$root/$build/tools/rvk10-emulator/rvk10-emulator" --tcp 0
    listening_port "Орбек emulator" "$run/orbek.log"
    orbek_port=$device_port
    start_device rrelectro "$root/$build/tools/oxdrvjson-emulator/oxdrvjson-emulator" --transport tcp --port 0
    listening_port "RR Electro emulator" "$run/rrelectro.log"
    rrelectro_port=$device_port
    start_device mitsu python3 "$root/tools/mitsu-emulator/emulator.py" --port 0
    listening_port "Mitsu emulator" "$run/mitsu.log"
    mitsu_port=$device_port
    start_device kassatka python3 "$root/tools/kassatka-standin/standin.py" --port 0
    listening_port "Кассатка stand-in" "$run/kassatka.log"
    kassatka_port=$device_port
    start_device printer python3 "$root/tools/printer-emulator/printer_emulator.py" --kind escpos --port 0
    listening_port "printer emulator" "$run/printer.log"
    printer_port=$device_port
    cat <<EOF

Registers on 127.0.0.1 (logs: $run/<name>.log). Sign in, then on Настройки →
"Кассовая техника" → "Добавить" choose the type and type:
  Орбек       Интерфейс "TCP/IP", IP адрес 127.0.0.1, IP порт $orbek_port
  RR Electro  Интерфейс "TCP/IP", IP адрес 127.0.0.1, IP порт $rrelectro_port
  Mitsu       Интерфейс "TCP/IP", IP адрес 127.0.0.1, IP порт $mitsu_port
  Кассатка    Адрес кассы http://127.0.0.1:$kassatka_port
The demo venue has one legal entity, and it takes one register at a time:
remove the register added before adding one of another family.
A printer on 127.0.0.1: Настройки → "Принтеры" → "Добавить":
  Тип "ESC/POS", Интерфейс "TCP/IP", IP адрес 127.0.0.1, IP порт $printer_port
EOF
fi

# Without --with-devices, registers added from the settings screen are the mock
# register (the demo venue has no real one; its legal entity lets the form be
# saved). With it, their own drivers drive them against the emulators.
args=(--host "$host" --use-http --uuid "$uuid")
[ -n "$with_devices" ] || args+=(--use-mock-kkt)
args+=("$@")
# The terminal's local sync keeps to this machine: no announcement on its networks.
export VL_LOCAL_SYNC_NETWORK=loopback

# --- with a display: the terminal in the foreground ---------------------------
if [ -n "${DISPLAY:-}" ] && [ -z "${VL_FORCE_XVFB:-}" ]; then
    status=0
    "$app" "${args[@]}" || status=$?
    exit "$status"
fi

# --- without a display: Xvfb, wait for the window, screenshot -----------------
shot="$run/screenshot.png"
rm -f "$shot"
display_file="$run/xvfb.display"
rm -f "$display_file"
# -displayfd: Xvfb picks a free display number and writes it once it accepts
# clients; -br: a black root, so that the terminal's drawing is told apart.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -br 3>"$display_file" >"$run/xvfb.log" 2>&1 &
xvfb_pid=$!
display_ready() {
    alive "$xvfb_pid" || { echo "Xvfb ended; its log:" >&2; cat "$run/xvfb.log" >&2; exit 1; }
    grep -q '^[0-9][0-9]*$' "$display_file" 2>/dev/null
}
wait_for "Xvfb" display_ready
export DISPLAY=":$(head -n1 "$display_file")"

"$app" "${args[@]}" >"$run/vl4App.log" 2>&1 &
app_pid=$!

window_id() {
    command -v xwininfo >/dev/null || return 0
    # The largest top-level window whose name tells the product (Qt also
    # keeps a 1x1 helper window of the same application).
    xwininfo -root -children 2>/dev/null | awk '
        tolower($0) ~ /velmora/ {
            for (i = 1; i <= NF; i++)
                if ($i ~ /^[0-9]+x[0-9]+\+/) { split($i, g, /[x+]/); area = g[1] * g[2] }
            if (area > best) { best = area; id = $1 }
        }
        END { if (best > 1) print id }'
}
# The window is up once it is mapped and has drawn more than one colour.
window_drawn() {
    alive "$app_pid" || { echo "vl4App ended early; its log:" >&2; cat "$run/vl4App.log" >&2; exit 1; }
    if command -v xwininfo >/dev/null; then
        local id
        id=$(window_id)
        [ -n "$id" ] || return 1
        xwininfo -id "$id" 2>/dev/null | grep -q 'IsViewable' || return 1
    fi
    local colours
    colours=$(import -silent -window root png:- 2>/dev/null | identify -format '%k' - 2>/dev/null || echo 0)
    [ "${colours:-0}" -gt 1 ]
}
wait_for "the terminal's window" window_drawn

id=$(window_id)
import -silent -window "${id:-root}" "$shot"
echo "No display: the terminal ran under Xvfb ($DISPLAY); screenshot of its window saved to $shot"
echo "Its log: $run/vl4App.log"
