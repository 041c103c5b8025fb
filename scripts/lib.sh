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

# A command prefix for the test runs: Wine's programs without address
# randomization. Debian builds Wine's loader without Wine's preloader, so
# Linux puts the loader's heap anywhere in the gigabyte above it, and about
# one start in five thousand it lands on the page where Wine maps its shared
# user data (0x7ffe0000): Wine then gives up, with exit code 1 and, with its
# debug output off, not a word. Without randomization the heap starts right
# above the loader, far below that page.
vantrel_wine_steady=(setarch "$(uname -m)" --addr-no-randomize)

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

# The probe that holds the desktop: its process id, and what it said.
VANTREL_DESKTOP_HOLDER=
VANTREL_DESKTOP_SAID=

# vantrel_hold_desktop: holds Wine's desktop until vantrel_release_desktop,
# with a probe of the x64 build. Wine closes a desktop a second after the last
# program that used it has ended, and a program that starts in that second
# gets no display driver, so its windows never show. Answers false, having
# said why, when the desktop cannot be held. A probe that Wine failed to start
# says nothing, not even "started": that start is made again, three times at
# most.
vantrel_hold_desktop() {
  local probe=$VANTREL_ROOT/build/x64/tests/e2e/probe.exe attempt waited
  VANTREL_DESKTOP_SAID=$(mktemp)
  for attempt in 1 2 3; do
    "$WINE64_LOADER" "$probe" hold </dev/null >"$VANTREL_DESKTOP_SAID" 2>&1 &
    VANTREL_DESKTOP_HOLDER=$!
    # The first program on a display starts Wine's desktop process: seconds
    # here, a minute in the emulated machine.
    for waited in $(seq 1200); do
      grep -q '^holding the desktop' "$VANTREL_DESKTOP_SAID" && return 0
      kill -0 "$VANTREL_DESKTOP_HOLDER" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$VANTREL_DESKTOP_HOLDER" 2>/dev/null || grep -q '^started' "$VANTREL_DESKTOP_SAID"; then
      break
    fi
    wait "$VANTREL_DESKTOP_HOLDER"
    echo "note: Wine did not start the probe that holds the desktop (attempt $attempt of 3, exit code $?)"
  done
  echo "cannot hold Wine's desktop: the probe ran $((waited / 10)) s and said:"
  tr -d '\r' <"$VANTREL_DESKTOP_SAID" | sed 's/^/  | /'
  vantrel_release_desktop
  return 1
}

# vantrel_release_desktop: lets go of the desktop that vantrel_hold_desktop holds.
vantrel_release_desktop() {
  if [ -n "$VANTREL_DESKTOP_HOLDER" ]; then
    kill "$VANTREL_DESKTOP_HOLDER" 2>/dev/null
    wait "$VANTREL_DESKTOP_HOLDER" 2>/dev/null
    VANTREL_DESKTOP_HOLDER=
  fi
  rm -f "$VANTREL_DESKTOP_SAID"
}

# vantrel_show_hooks BUILD_DIR: after ctest, shows that the import hooks took
# effect in that build's programs: the calls met through each, per key state
# (list = the first listing, set = Set with its refresh), and what the random
# keys met. Shows nothing when the tests that tell them did not run.
vantrel_show_hooks() {
  local log=$1/Testing/Temporary/LastTest.log lines random
  [ -f "$log" ] || return 0
  # A line a case and refusal; a line a case here, in the order they ran.
  lines=$(grep -E '^[^[].*: [^:]+/list [0-9]+ [^:]+/set [0-9]+$' "$log" | awk '
    { match($0, /: [^:]*$/); c = substr($0, 1, RSTART - 1)
      if (!(c in calls)) order[n++] = c
      calls[c] = calls[c] " " substr($0, RSTART + 2) }
    END { for (i = 0; i < n; ++i) print "  " order[i] ":" calls[order[i]] }') || true
  random=$(grep -E '^Random keys: ' "$log") || true
  if [ -n "$lines" ]; then
    echo "Calls met through the import hooks ($(basename "$1")):"
    echo "$lines"
  fi
  [ -z "$random" ] || echo "$random ($(basename "$1"))"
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
