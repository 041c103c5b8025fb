# Shared by the project's scripts: installs what is missing and knows where
# things are. Source it; do not run it.

VANTREL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# WINE64_LOADER: Wine's 64-bit loader, found as CMake finds it
# (scripts/wine64-loader); empty until Wine is installed.
vantrel_find_wine() {
  WINE64_LOADER=$("$VANTREL_ROOT/scripts/wine64-loader") || WINE64_LOADER=
}
vantrel_find_wine

# Where what is slow to make is kept between runs: the emulated machine and
# the Debian 13 root. VANTREL_CACHE moves it.
VANTREL_CACHE_DIR=${VANTREL_CACHE:-$HOME/.cache/vantrel}
# The lock (vantrel_lock) of the Debian 13 roots: one run at a time makes,
# removes or enters one.
VANTREL_WINE10_LOCK=$VANTREL_CACHE_DIR/wine10.lock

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

# The progress of a script that makes something slow (scripts/guest-image,
# scripts/wine10-root): "NAME: WHAT" on the standard error that the script
# started with (file descriptor 3, which vantrel_progress opens), even from a
# step whose own output goes to a log.
vantrel_progress() {
  VANTREL_PROGRESS_NAME=$1
  exec 3>&2
}
vantrel_say() { echo "$VANTREL_PROGRESS_NAME: $*" >&3; }

# vantrel_step SECONDS LABEL COMMAND...: runs it with a time limit and says
# how long it took. What the step prints goes to standard error: standard
# output is kept for what the script answers.
vantrel_step() {
  local limit=$1 label=$2 start=$SECONDS
  shift 2
  vantrel_say "$label..."
  if ! vantrel_limit "$limit" "$@" >&2; then
    vantrel_say "$label failed or took more than $limit s"
    return 1
  fi
  vantrel_say "$label: $((SECONDS - start)) s"
}

# vantrel_limit SECONDS COMMAND...: runs COMMAND, a program or one of the
# functions here, with a time limit: ended (TERM, then KILL 10 s later) with
# all it started in its process group; answers 124 then, as timeout does.
vantrel_limit() {
  local limit=$1
  shift
  (
    # Exported for the bash that timeout starts, and for that one only.
    export -f vantrel_say vantrel_mounts_under vantrel_unmount_under vantrel_private vantrel_end_left vantrel_chroot
    export VANTREL_PROGRESS_NAME vantrel_chroot_inside
    timeout --kill-after=10 "$limit" bash -c '"$@"' vantrel-limit "$@"
  )
}

# vantrel_host_packages PACKAGE...: installs on this machine those missing,
# with a time limit, for a script that needs more than vantrel_packages.
vantrel_host_packages() {
  local missing=() p sudo=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  vantrel_step 300 "installing ${missing[*]}" bash -c "${sudo[*]} apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive ${sudo[*]} apt-get install -y -qq --no-install-recommends ${missing[*]} >/dev/null"
}

# vantrel_debian_archive: the address of the Debian archive among this
# machine's own apt sources, as apt reads them (one-line or deb822 files, any
# mirror): the one whose Release file says Origin Debian, Codename bookworm.
# The Debian 13 root takes its packages from the same archive. Fails, having
# said why, when there is none.
vantrel_debian_archive() {
  local query=(apt-get indextargets --format '$(TARGET_OF) $(ORIGIN) $(CODENAME) $(REPO_URI)') mirror
  pick() { "${query[@]}" 2>/dev/null | awk '$1 == "deb" && $2 == "Debian" && $3 == "bookworm" { print $4; exit }'; }
  mirror=$(pick)
  if [ -z "$mirror" ]; then
    # apt knows a source's origin and codename only from the Release file
    # that apt-get update fetched.
    vantrel_step 300 "apt-get update (to read this machine's apt sources)" apt-get update -qq || return 1
    mirror=$(pick)
  fi
  if [ -z "$mirror" ]; then
    vantrel_say "this machine's apt sources name no Debian bookworm archive (apt-get indextargets): add one;"
    vantrel_say "what is made here is made only from the archive that they name"
    return 1
  fi
  echo "$mirror"
}

# Mounts met under a folder that is to be removed or entered: what
# /proc/self/mounts lists at or below it (the cache's paths hold no spaces,
# which that file escapes).
vantrel_mounts_under() {
  awk -v d="$1" '$2 == d || index($2, d "/") == 1 { print $2 }' /proc/self/mounts
}

# vantrel_unmount_under DIR: undoes every mount at or below DIR, deepest
# first, such as a run killed before its own clean-up left; fails, saying
# what stays, when one cannot be undone.
vantrel_unmount_under() {
  local dir left m
  dir=$(realpath -m "$1")
  for m in $(vantrel_mounts_under "$dir" | sort -r); do
    vantrel_say "undoing a mount left at $m"
    umount "$m" 2>/dev/null || umount -l "$m" || true
  done
  left=$(vantrel_mounts_under "$dir")
  [ -z "$left" ] && return 0
  vantrel_say "still mounted under $dir, which is left as it is: $left"
  return 1
}

# vantrel_remove_tree DIR: removes a folder that a root was made in, never
# while anything is mounted in it: an rm -rf would go through a bind mount
# into what it shows (the /dev of this machine, the project's own tree).
vantrel_remove_tree() {
  [ -e "$1" ] || return 0
  vantrel_unmount_under "$1" && rm -rf "$1"
}

# vantrel_private COMMAND...: runs COMMAND in a mount namespace and a process
# namespace of its own. Its mounts are seen by no other process, and when
# COMMAND ends, or this shell is killed however it is, the kernel ends every
# process left in the namespace and undoes its mounts with it.
vantrel_private() {
  unshare --mount --propagation private --pid --fork --kill-child -- "$@"
}

# vantrel_end_left ROOT: ends the processes that run in the root made in
# folder ROOT, which a run killed before its namespace ended may have left.
vantrel_end_left() {
  local root p pids=()
  [ -d "$1" ] || return 0
  root=$(realpath "$1")
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" == "$root" ] && pids+=("${p#/proc/}")
  done
  [ ${#pids[@]} -eq 0 ] && return 0
  vantrel_say "ending ${#pids[@]} processes left running in $root"
  kill -KILL "${pids[@]}" 2>/dev/null || true
}

# vantrel_chroot ROOT [--bind FOLDER AT]... [--] COMMAND...: runs COMMAND in
# the Debian root made in folder ROOT, privately (vantrel_private), with
# /proc, /sys, /dev, /dev/pts and a /tmp of its own, and each FOLDER of this
# machine mounted at AT, a path inside the root, in the order given (the
# project's tree at its own path, so that build trees work unchanged). A
# clean environment: HOME=/root and Debian's PATH, LANG=C.UTF-8.
vantrel_chroot() {
  local root binds=()
  root=$(realpath "$1")
  shift
  while [ "${1:-}" == --bind ]; do
    binds+=("$(realpath "$2")" "$3")
    shift 3
  done
  [ "${1:-}" != -- ] || shift
  vantrel_end_left "$root"
  vantrel_unmount_under "$root" || return 1
  cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
  # Without the lock of vantrel_lock: what outlives this shell holds none.
  vantrel_private bash -c "$vantrel_chroot_inside" vantrel-chroot "$root" ${#binds[@]} "${binds[@]}" "$@" 9>&-
}

# The first process of that namespace. It mounts, runs the command, and on
# every way out ends what the command left running and undoes its mounts,
# the last first (the namespace ending would undo them too).
vantrel_chroot_inside='
root=$1 count=$2
shift 2
mounted=()
finish() {
  local i
  trap "" TERM INT HUP
  # As the first process of its namespace, this shell ends every other one.
  kill -KILL -1 2>/dev/null
  wait 2>/dev/null
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}"
  done
}
trap finish EXIT
trap "exit 129" HUP
trap "exit 130" INT
trap "exit 143" TERM
at() {
  local where=$root$1
  shift
  mkdir -p "$where" && mount "$@" "$where" && mounted+=("$where")
}
at /proc -t proc proc || exit 1
at /sys -t sysfs -o ro sys || exit 1
at /dev --bind /dev || exit 1
at /dev/pts --bind /dev/pts || exit 1
at /dev/shm -t tmpfs tmpfs || exit 1
at /tmp -t tmpfs tmpfs || exit 1
for ((i = 0; i < count; i += 2)); do
  at "${@:i + 2:1}" --bind "${@:i + 1:1}" || exit 1
done
shift "$count"
# In the background, so that a signal runs the traps at once; with this
# standard input, which bash would otherwise replace by /dev/null.
exec 4<&0
chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@" <&4 4<&- &
exec 4<&-
wait $!
'

# vantrel_lock FILE: holds the lock of FILE until this shell ends, so that
# one run at a time makes, removes or enters a root; waits for another run
# an hour at most.
vantrel_lock() {
  exec 9>"$1"
  flock -n 9 && return 0
  vantrel_say "waiting for another run that holds $1..."
  flock -w 3600 9 && return 0
  vantrel_say "another run held $1 for an hour"
  return 1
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

# vantrel_test_x64 [CTEST-ARGS...]: runs the 64-bit build's tests under
# this machine's Wine on a virtual display, in a Wine prefix made new (the
# tests write HKEY_LOCAL_MACHINE freely), and shows what the import hooks
# met; answers ctest's exit code.
vantrel_test_x64() {
  local prefix=$VANTREL_ROOT/build/x64/wineprefix status=0
  # Emptied, not removed: scripts/test-wine10 mounts a folder of its own there.
  mkdir -p "$prefix"
  find "$prefix" -mindepth 1 -maxdepth 1 -exec rm -rf {} +
  vantrel_prefix "$prefix"
  # Wine's desktop process starts with the first program that needs it and
  # keeps the display it found, so everything Wine runs from here on runs on
  # the virtual display. Without address randomization: see
  # vantrel_wine_steady.
  (cd "$VANTREL_ROOT" && xvfb-run -a -s "-screen 0 1024x768x24" "${vantrel_wine_steady[@]}" bash -c '
    source scripts/lib.sh
    vantrel_start_wine
    vantrel_hold_desktop || exit 1
    ctest --test-dir build/x64 --no-tests=error --output-on-failure "$@"
    status=$?
    vantrel_release_desktop
    exit $status' vantrel-test "$@") || status=$?
  wineserver -k 2>/dev/null || true
  vantrel_show_hooks "$VANTREL_ROOT/build/x64"
  return $status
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
