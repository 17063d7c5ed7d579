#!/usr/bin/env bash
# Starts Xvfb on a free display and prints "DISPLAY PID" (e.g. ":3 4242"); the server
# keeps running after this script, the caller ends it by its pid. The one way the
# scripts and the Python window tests start a virtual X server.
# Usage: tools/xvfb.sh [SCREEN]   (default 1280x1024x24)
set -euo pipefail
screen=${1:-1280x1024x24}
timeout_s=10

tmp=$(mktemp -d -t chessreplay-xvfb.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
# -displayfd writes the display number into a plain file: polling it cannot block.
: >"$tmp/display"
Xvfb -displayfd 3 -screen 0 "$screen" -noreset -nolisten tcp \
  3>"$tmp/display" </dev/null >/dev/null 2>"$tmp/log" &
pid=$!
for ((i = 0; i < timeout_s * 10; i++)); do
  if read -r num <"$tmp/display"; then
    echo ":$num $pid"
    exit 0
  fi
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "xvfb.sh: Xvfb exited before it reported a display:" >&2
    tail -n 5 "$tmp/log" >&2
    exit 1
  fi
  sleep 0.1
done
kill "$pid" 2>/dev/null || true
echo "xvfb.sh: Xvfb did not report a display within ${timeout_s} s:" >&2
tail -n 5 "$tmp/log" >&2
exit 1
