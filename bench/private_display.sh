# Sourced by the timing scripts with the repository in $root: a temporary folder $tmp
# (named after $1, removed on exit), a private Xvfb for Qt on xcb, and the program's
# working folder (its pictures) as the current one.
source "$root/tools/deps.sh"
tmp=$(mktemp -d -t "$1.XXXXXX")
XVFB_PID=""
cleanup() {
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR=$tmp/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
start_xvfb
export QT_QPA_PLATFORM=xcb
echo "Xvfb on $DISPLAY; $(nproc) cores, load: $(cut -d' ' -f1-3 /proc/loadavg)"
cd "$root/data"
