#!/usr/bin/env bash
# Window figures, each against a reference measured the same way in the same run,
# under a private Xvfb:
#  (a) process start to the first painted start position: chessreplay vs minimal-window
#  (b) one half-move's animation at speed 1000 (window-harness) vs 25 x 1 ms sleep
#  (c) peak resident memory after opening a 1,000,000-line record vs the idle window
# Usage: bench/window_timing.sh [BUILD_DIR]   (default: build-bench; RUNS=9 start-ups each)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-bench}
[[ $build = /* ]] || build=$root/$build
runs=${RUNS:-9}
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 2; }
cmake --build "$build" --target chessreplay minimal-window screen-probe window-harness >/dev/null
app=$build/app/chessreplay
probe=$build/bench/screen-probe
harness=$build/bench/window-harness
minimal=$build/bench/minimal-window

source "$root/bench/private_display.sh" chessreplay-timing

DIGITS=2 # peak memory in KB, times in ms
source "$root/bench/figures.sh"

# (a) The board is at the window's client origin, placed at 238,131 (no window manager).
QT_QPA_PLATFORM=offscreen "$harness" render-start "$tmp/start.png" 2>/dev/null
first_paint() { "$probe" "$1" 238 131 20000 -- "$2" 2>/dev/null | sed -n 's/^first_paint_ms=//p'; }
first_paint EmptyDesk.bmp "$minimal" >/dev/null # warm-up: fonts and libraries into the cache
first_paint "$tmp/start.png" "$app" >/dev/null
ref=() ; prog=()
for ((i = 0; i < runs; i++)); do # alternated, so a busy spell hits both
  ref+=("$(first_paint EmptyDesk.bmp "$minimal")")
  prog+=("$(first_paint "$tmp/start.png" "$app")")
done
ref_m=$(median "${ref[@]}"); prog_m=$(median "${prog[@]}")
echo "(a) first painted board: chessreplay ${prog_m} ms ($(spread "${prog[@]}")), minimal window ${ref_m} ms ($(spread "${ref[@]}")), ratio $(ratio "$prog_m" "$ref_m") (target <= 1.5)"

# (b) Inside the process: no xdotool latency.
"$harness" animate 15 2>/dev/null | sed 's/^/(b) /'

# (c) Peak resident memory.
"$harness" make-record 1000000 "$tmp/record.txt"
size=$(stat -c %s "$tmp/record.txt")
peak() { /usr/bin/time -f 'peak_kb=%M' "$harness" "$@" 2>&1 >"$tmp/out" | sed -n 's/^peak_kb=//p'; }
idle=() ; open=()
for ((i = 0; i < 3; i++)); do
  idle+=("$(peak idle)")
  open+=("$(peak open "$tmp/record.txt")")
  grep -h first_parce "$tmp/out" | sed 's/^/(c) first open in a fresh process: /'
done
idle_m=$(median "${idle[@]}"); open_m=$(median "${open[@]}")
above=$(python3 -c "print('%.1f' % (($open_m - $idle_m) / 1024))")
echo "(c) peak RSS idle ${idle_m} KB, with the 1,000,000-line record ${open_m} KB: ${above} MB above idle; file $(python3 -c "print('%.1f' % ($size / 1048576))") MB; ratio $(python3 -c "print('%.2f' % (($open_m - $idle_m) * 1024 / $size))") x file size (target <= 6)"
