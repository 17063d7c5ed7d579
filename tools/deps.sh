# Installs what building, running and testing need, when it is missing.
# Sourced by ./run, ./test and ./test-windows.
CHESSREPLAY_TOOLS=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd) # still right after a cd
# clang, libclang-rt-dev and clang-format are Debian's default LLVM (14 on Debian 12), one version.
# dpkg-dev and file build the Debian package (CPack); appstream, desktop-file-utils and lintian check it.
# libcli11-dev: the option parser of the commands (header-only; the Windows build uses it too).
CHESSREPLAY_PACKAGES=(cmake ninja-build g++ clang libclang-rt-dev clang-format qt6-base-dev libgl-dev
  libgif-dev libstb-dev libcli11-dev libgtest-dev libbenchmark-dev fonts-liberation fonts-dejavu-core
  xvfb xdotool x11-utils imagemagick python3 qt6-translations-l10n dpkg-dev file appstream
  desktop-file-utils lintian
  at-spi2-core dbus gir1.2-atspi-2.0 python3-gi)
# The Windows build and its tests (./test-windows): mingw-w64 with the thread model std::thread
# needs, Wine to run the programs, GoogleTest's sources to build it for Windows, NSIS (makensis)
# for the installer.
CHESSREPLAY_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix wine wine64 googletest nsis)
# The benchmarks only (bench/README.md): gifsicle, which BM_GifVsGifsicle sets our GIFs against.
CHESSREPLAY_BENCH_PACKAGES=(gifsicle)

# ensure_deps [PACKAGE...]: the packages named, or CHESSREPLAY_PACKAGES.
ensure_deps() {
  local missing=() wanted=("$@")
  [ ${#wanted[@]} -gt 0 ] || wanted=("${CHESSREPLAY_PACKAGES[@]}")
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# A private runtime folder silences Qt's warning about XDG_RUNTIME_DIR.
ensure_runtime_dir() {
  if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "$XDG_RUNTIME_DIR" ]; then
    XDG_RUNTIME_DIR=$(mktemp -d /tmp/chessreplay-runtime.XXXXXX)
    chmod 700 "$XDG_RUNTIME_DIR"
    export XDG_RUNTIME_DIR
  fi
}

# Starts Xvfb on a free display (tools/xvfb.sh; SCREEN as WxHxD, optional); sets DISPLAY
# and XVFB_PID. Fails when the server does not come up.
start_xvfb() {
  local out
  out=$("$CHESSREPLAY_TOOLS/xvfb.sh" "$@") || return 1
  read -r DISPLAY XVFB_PID <<<"$out"
  export DISPLAY
}
