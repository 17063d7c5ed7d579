#!/usr/bin/env bash
# Start-up of the Windows program under Wine: process start to the first painted start
# position, chessreplay.exe against minimal-window.exe (bench/win32: a plain Win32 window with
# a few standard controls showing one picture), both started the same way, under one Wine
# server in a prefix of its own, on one private Xvfb, runs alternated. screen-probe (from the
# bench build) polls screen grabs until the expected picture shows at the window's client
# origin. As in ./test-windows, a program of its own keeps Wine's desktop up, so that neither
# timed program makes one or waits for one to end.
# Usage: bench/wine_timing.sh [WINDOWS_BUILD [BENCH_BUILD]]
#        (defaults build-windows and build-bench; RUNS=9 start-ups of each; EXE=another
#        chessreplay.exe to time, an older build say)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
win=${1:-build-windows}
bench=${2:-build-bench}
[[ $win = /* ]] || win=$root/$win
[[ $bench = /* ]] || bench=$root/$bench
runs=${RUNS:-9}
cmake --build "$win" --target chessreplay minimal-window window-probe >/dev/null
cmake --build "$bench" --target screen-probe window-harness >/dev/null
exe=${EXE:-$win/app/chessreplay.exe}
minimal=$win/bench/win32/minimal-window.exe
holder=$win/tests/windows/window-probe.exe
probe=$bench/bench/screen-probe
harness=$bench/bench/window-harness

# Each start-up waits on Wine's server and on the X server many times, so other work on the
# machine decides the figures more than the programs do: the run takes priority where it may
# (root), and everything it starts inherits it.
if renice -n -15 -p $$ >/dev/null 2>&1; then
  priority="nice -15"
else
  priority="normal priority: other work on the machine shows in the figures"
fi

source "$root/tools/deps.sh"
tmp=$(mktemp -d -t chessreplay-wine-timing.XXXXXX)
export WINEPREFIX=$tmp/prefix WINEDEBUG=-all LC_ALL=C.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset WAYLAND_DISPLAY
XVFB_PID=""
cleanup() {
  wineserver -k 2>/dev/null || true
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
mkdir "$WINEPREFIX"
start_xvfb
wineserver -p
wineboot --init >/dev/null 2>&1
wine "$holder" hold </dev/null >/dev/null 2>&1 &
echo "Xvfb on $DISPLAY, $(wine --version); $(nproc) cores, load: $(cut -d' ' -f1-3 /proc/loadavg); $priority"

source "$root/bench/figures.sh"

cd "$root/data" # both programs' working folder: the pictures
QT_QPA_PLATFORM=offscreen "$harness" render-start "$tmp/start.png" 2>/dev/null
# The client origin, where both show their picture: the forms have the same place and frame.
wine "$exe" >/dev/null 2>&1 &
app=$!
for ((i = 0; i < 300; i++)); do
  wid=$(xdotool search --onlyvisible --name '^Form1$' 2>/dev/null | head -1) && [ -n "$wid" ] && break
  sleep 0.1
done
eval "$(xdotool getwindowgeometry --shell "$wid")"
kill "$app"
wait "$app" 2>/dev/null || true

first_paint() {
  QT_QPA_PLATFORM=xcb "$probe" "$1" "$X" "$Y" 30000 -- wine "$2" 2>/dev/null |
    sed -n 's/^first_paint_ms=//p'
}
first_paint EmptyDesk.bmp "$minimal" >/dev/null # warm-up: libraries and fonts into the cache
first_paint "$tmp/start.png" "$exe" >/dev/null
ref=() prog=()
for ((i = 0; i < runs; i++)); do # alternated, so a busy spell hits both
  ref+=("$(first_paint EmptyDesk.bmp "$minimal")")
  prog+=("$(first_paint "$tmp/start.png" "$exe")")
done
ref_m=$(median "${ref[@]}")
prog_m=$(median "${prog[@]}")
echo "first painted board under Wine: chessreplay.exe ${prog_m} ms ($(spread "${prog[@]}")), minimal-window.exe ${ref_m} ms ($(spread "${ref[@]}")), ratio $(ratio "$prog_m" "$ref_m") (target <= 1.3)"
