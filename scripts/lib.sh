# Shared by the project's scripts: installs what is missing and knows where
# things are. Source it; do not run it.

VANTREL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# WINE64_LOADER: Wine's 64-bit loader, found as CMake finds it
# (scripts/wine64-loader); empty until Wine is installed.
vantrel_find_wine() {
  WINE64_LOADER=$("$VANTREL_ROOT/scripts/wine64-loader") || WINE64_LOADER=
}
vantrel_find_wine

vantrel_packages=(
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix llvm-14 clang-14 cmake ninja-build
  wine64 wine xvfb xauth xdotool imagemagick tesseract-ocr tesseract-ocr-eng googletest python3 git
)

vantrel_install_missing() {
  local missing=()
  local p
  for p in "${vantrel_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  vantrel_find_wine
}

# vantrel_build PRESET [ARGS...]: configures once and builds; ARGS go to
# cmake --build (--target NAME... builds only those).
vantrel_build() {
  local preset=$1
  shift
  if [ ! -f "$VANTREL_ROOT/build/$preset/build.ninja" ]; then
    cmake --preset "$preset" -S "$VANTREL_ROOT" >/dev/null
  fi
  cmake --build "$VANTREL_ROOT/build/$preset" "$@"
}

# vantrel_prefix DIR: a Wine prefix of our own, made when missing.
vantrel_prefix() {
  export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    # In a 64-bit-only prefix wineboot says it cannot open syswow64\rundll32.exe: harmless.
    "$WINE64_LOADER" wineboot -i >/dev/null 2>&1 || true
    wineserver -w
  fi
}

# vantrel_start_wine: keeps the current prefix's server running and starts
# Wine's own processes now, with nothing inherited: started from a test, they
# would hold its output pipe open, and ctest would wait for them.
vantrel_start_wine() {
  wineserver -p
  # Windows left to the X server rather than to a window manager: there is
  # none on the virtual display, and destroying a managed window waits a
  # second or two for one to answer.
  local _
  for _ in 1 2 3; do
    "$WINE64_LOADER" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1 && break
  done
  "$WINE64_LOADER" cmd /c exit </dev/null >/dev/null 2>&1
}

# vantrel_show_hooks BUILD_DIR: after ctest, shows that the import hooks took
# effect in that build's programs: the calls met through each, per key state
# (list = the first listing, set = Set with its refresh). Shows nothing when
# the test that counts them did not run.
vantrel_show_hooks() {
  local log=$1/Testing/Temporary/LastTest.log lines
  [ -f "$log" ] || return 0
  lines=$(sed -n '/\[ RUN      \] CommandLineSafetyTest.EveryRefusedCallKeepsEveryCommandLine/,/\] CommandLineSafetyTest.EveryRefusedCallKeepsEveryCommandLine/p' "$log" |
    grep -E '^[^[].*: RegOpenKeyExA/list [0-9]+' | sed 's/^/  /') || true
  [ -n "$lines" ] || return 0
  echo "Calls met through the import hooks ($(basename "$1")):"
  echo "$lines"
}

# vantrel_verdict NAME STATUS: the last line of a run, which ends with ctest's
# exit code, STATUS; answers it.
vantrel_verdict() {
  if [ "$2" -eq 0 ]; then
    echo "$1: passed"
  else
    echo "$1: failed (exit code $2)"
  fi
  return "$2"
}
