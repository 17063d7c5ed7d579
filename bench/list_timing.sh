#!/usr/bin/env bash
# The list of a PGN file's games, under a private Xvfb: from the Open of a file of 100,000
# games to the list's first picture (target 0.5 s), RUNS fresh processes each, medians. Then,
# in the same processes, reading the whole file and indexing it at once, as the list does
# while it shows its first rows.
#  synthetic: window-harness make-pgn 100000 (tags and the moves of three real games in turn)
#  real:      ../shared/pgn/tal.pgn beside the source tree (or $CHESSREPLAY_PGN_DIR/tal.pgn),
#             repeated to 100,000 games or more; skipped, saying so, where it is missing
# Usage: bench/list_timing.sh [BUILD_DIR]   (default: build-bench; RUNS=9)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-bench}
[[ $build = /* ]] || build=$root/$build
runs=${RUNS:-9}
cmake --build "$build" --target window-harness >/dev/null
harness=$build/bench/window-harness

source "$root/bench/private_display.sh" chessreplay-list

"$harness" make-pgn 100000 "$tmp/synthetic.pgn"
files=(synthetic)
tal=${CHESSREPLAY_PGN_DIR:-$root/../shared/pgn}/tal.pgn
if [ -f "$tal" ]; then
  python3 - "$tal" "$tmp/real.pgn" <<'EOF'
import sys
data = open(sys.argv[1], "rb").read()
copies = -(-100000 // data.count(b"[Event "))
open(sys.argv[2], "wb").write(data * copies)
EOF
  files+=(real)
else
  echo "real: skipped, $tal is missing"
fi

source "$root/bench/figures.sh"
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" "$2"; }

for name in "${files[@]}"; do
  "$harness" list "$tmp/$name.pgn" >/dev/null 2>&1 # warm-up: the file into the page cache
  first=() read=() index=()
  for ((i = 0; i < runs; i++)); do
    "$harness" list "$tmp/$name.pgn" >"$tmp/out" 2>/dev/null
    first+=("$(field list_first_picture_ms "$tmp/out")")
    read+=("$(field read_ms "$tmp/out")")
    index+=("$(field index_ms "$tmp/out")")
  done
  echo "$name: $(field games "$tmp/out") games, $(field bytes "$tmp/out") bytes;" \
    "list's first picture $(median "${first[@]}") ms ($(spread "${first[@]}")), target <= 500;" \
    "whole file read $(median "${read[@]}") ms, indexed $(median "${index[@]}") ms"
done
