# Shared by the end-to-end scripts (e2e.sh, views.sh); sourced, it runs
# nothing. Drives the built Vantrel.exe under Wine on the current X display as
# a user would: keys to its window, then the AeDebug key read back with the
# probe, the dialog read from the screen, and a real crash to see which
# debugger Windows starts.
#
# The programs are the caller's: wine (the loader), vantrel, probe,
# recorder (record_debugger.exe), crasher, with RECORDER_LINE, the command line
# that registers the recorder, writing to $record; work is the folder written
# in. The file reads top to bottom: the checks; starting Windows programs (one
# helper, which also starts again what Wine failed to start) and the probe
# that serves every read and write; writing and reading the key, reading the
# dialog; a session with the program (start, keys, select_row, press_set,
# finish); a crash; the program's message boxes and the key's permissions;
# saving and putting back the key; the start and the end of a run.

KEY='HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion\AeDebug'
WINEDBG_LINE='winedbg --auto %ld %ld'
ALPHA_LINE='alpha.exe -p %ld -e %ld'
CRASH_EXIT_CODE=77   # what record_debugger ends the crashed process with
# Keys are handled in order; each check waits for what its keys did.
KEY_DELAY=0.05
LIST=1002            # control ids, as the probe reports the focus
CHECK_BOX=1001

failures=0
# Where checks made in a subshell (a command substitution, a pipeline) count
# their failures, which the subshell's own count would take with it; made by
# preflight.
subshell_failures=
ran_to_end=
sessions=0
screens=0
boxes=0
here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")

pass() { echo "PASS: $1"; }
fail() {
  failures=$((failures + 1))
  if [ "$BASH_SUBSHELL" -eq 0 ] || [ -z "$subshell_failures" ]; then
    echo "FAIL: $1"
    return
  fi
  # Standard output may be what the caller reads.
  echo "FAIL: $1" >&2
  printf '%s\n' "${1//$'\n'/ }" >>"$subshell_failures"
}
indent() { sed 's/^/      | /'; }
# check LABEL EXPECTED ACTUAL
check() {
  if [ "$2" == "$3" ]; then
    pass "$1"
  else
    fail "$1"
    echo "    expected:"; printf '%s\n' "$2" | indent
    echo "    actual:"; printf '%s\n' "$3" | indent
  fi
}

# SECONDS of a time limit in microseconds, stretched by SCALE.
limit_us() { awk -v s="$1" -v k="$2" 'BEGIN { printf "%d", s * k * 1000000 }'; }

# poll SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds; false
# if it has not within SECONDS, stretched by VANTREL_TIME_SCALE (default 1).
# For what Wine does: start a program and show its first window, end it,
# start a debugger for a crash, which an emulated machine, ten times slower,
# does ten times slower (it sets 10). The command may set its caller's
# variables.
poll() {
  poll_for "$(limit_us "$1" "${VANTREL_TIME_SCALE:-1}")" 1 "${@:2}"
}

# poll_reads SECONDS COMMAND...: the same for a COMMAND that reads, with the
# probe, what a running program did in answer to keys: false once it has
# failed for SECONDS, stretched, and at least twice.
poll_reads() {
  poll_for "$(limit_us "$1" "${VANTREL_TIME_SCALE:-1}")" 2 "${@:2}"
}

# poll_for MICROSECONDS TRIES COMMAND...
poll_for() {
  local deadline=$((${EPOCHREALTIME//[!0-9]/} + $1)) tries=$2 tried=0
  shift 2
  until "$@"; do
    tried=$((tried + 1))
    [ "${EPOCHREALTIME//[!0-9]/}" -lt "$deadline" ] || [ "$tried" -lt "$tries" ] || return 1
    sleep 0.1
  done
}

# A Unix path as Wine sees it through drive Z:.
winpath() { local p="Z:$1"; echo "${p//\//\\}"; }

alive() { kill -0 "$1" 2>/dev/null; }
ended() { ! alive "$PID"; }
# Ends a program that this script started, now. Only one still running is
# killed: the process id of one that has ended may be another's by now.
end_now() {
  if jobs -p | grep -qx "$1"; then
    kill -9 "$1" 2>/dev/null
  fi
  wait "$1" 2>/dev/null
}

# Seconds since $1, a value of EPOCHREALTIME, to a tenth.
since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }'; }

# launch NAME SETTLE EXE ARGS...: starts a Windows program in the background,
# its standard output in $work/NAME.out and its standard error in
# $work/NAME.err (never a pipe, which a Wine service could keep open), sets
# PID and STARTED_AT, then runs SETTLE, which returns once the start has come
# to something; answers what SETTLE answers.
#
# A start that Wine gives up on must be told from a program that ran and
# failed, and Wine says nothing of it with its debug output off: Debian's
# 64-bit loader, built without Wine's preloader, ends with exit code 1 when
# Linux happened to put the loader's heap where Wine maps its shared user data
# (about one start in five thousand; the test runs turn address randomization
# off for that, see scripts/lib.sh, but a start may fail for other reasons).
# So the probe, the crasher and resource_tool say "started" first thing, and
# any other program (Vantrel, reg) is started through "probe run", which says
# whether Windows started it. A start that never ran is made again, three
# times at most, and said so.
launch() {
  local name=$1 settle=$2 attempt status command
  shift 2
  case $1 in
    "$probe" | "$crasher" | "${resource_tool-}") command=("$@") ;;
    /*) command=("$probe" run "$(winpath "$1")" "${@:2}") ;;
    *) command=("$probe" run "$@") ;;
  esac
  for attempt in 1 2 3; do
    STARTED_AT=$EPOCHREALTIME
    EXIT_CODE=
    "$wine" "${command[@]}" </dev/null >"$work/$name.out" 2>"$work/$name.err" &
    PID=$!
    "$settle"
    status=$?
    alive "$PID" || reap
    start_failed "$name" || break
    echo "note: Wine did not start $(basename "${1//\\//}") (attempt $attempt of 3):" >&2
    tell_run "$name" | indent >&2
  done
  return "$status"
}

# True when the program of launch NAME has ended without saying that it
# started, or "probe run" said that Windows did not start it.
start_failed() {
  alive "$PID" && return 1
  [ "$(sed -n '1{s/\r$//;p}' "$work/$1.out")" != started ] || grep -q '^not started: ' "$work/$1.out"
}

# Waits for the program's end: its exit code in EXIT_CODE, and answered;
# RAN says how long it ran, to when its end was seen.
reap() {
  if [ -z "$EXIT_CODE" ]; then
    wait "$PID"
    EXIT_CODE=$?
    RAN=$(since "$STARTED_AT")
  fi
  return "$EXIT_CODE"
}

# What the program of launch NAME did, once reaped if it has ended: how long
# it ran and how it ended, and all it said.
tell_run() {
  local f
  if [ -z "$EXIT_CODE" ]; then
    echo "still running after $(since "$STARTED_AT") s"
  else
    echo "ended within $RAN s, exit code $EXIT_CODE"
  fi
  for f in out err; do
    if [ -s "$work/$1.$f" ]; then
      echo "standard $([ $f == out ] && echo output || echo error):"
      tr -d '\r' <"$work/$1.$f" | sed 's/^/  /'
    else
      echo "standard $([ $f == out ] && echo output || echo error): nothing"
    fi
  done
}

# The top-level windows there are, shown or not, with their captions: as
# Windows lists them, and as the X server has them.
tell_windows() {
  local visible id
  echo "windows, as the probe lists them:"
  winerun "$probe" windows | sed 's/^/  /'
  echo "X windows with a name:"
  visible=$(xdotool search --onlyvisible --name . 2>/dev/null)
  for id in $(xdotool search --name . 2>/dev/null); do
    printf '  %s, %s: "%s"\n' "$id" "$(grep -qx "$id" <<<"$visible" && echo shown || echo not shown)" \
      "$(xdotool getwindowname "$id" 2>/dev/null)"
  done
}

# Settles a start: the program has ended; answers its exit code.
runs_to_end() { reap; }

# What the program of launch NAME wrote to its standard output, but the lines
# that say it started.
program_output() {
  tr -d '\r' <"$work/$1.out" | awk 'NR == 1 && $0 == "started" { next }
    NR == 2 && /^running: pid [0-9]+$/ { next } { print }'
}

# Runs a Windows program to its end; its standard output, without carriage
# returns, is ours. A failure is told on standard error with all the program
# said: a check of what it printed would show only an empty answer. A
# command of the probe goes to the probe that serves them (probe_call).
winerun() {
  local PID STARTED_AT EXIT_CODE RAN rc
  if [ "$1" == "$probe" ] && [ "${2:-}" != run ] && [ "${2:-}" != hold ]; then
    # Its status given: a bare return in a function that the EXIT trap runs
    # answers the status of the script's last command before the trap.
    probe_call "${@:2}"
    return $?
  fi
  launch winerun runs_to_end "$@"
  rc=$?
  if [ $rc -ne 0 ]; then
    echo "note: $* ended with exit code $rc:" >&2
    tell_run winerun | indent >&2
  fi
  program_output winerun
  return $rc
}

# One probe for each width runs through the whole script and serves every
# read and write of the key and the windows ("probe serve"): a Windows
# program started for each costs seconds in an emulated machine. Commands
# go in through a FIFO, and the answer, "done: N" with what the command
# answered, comes back through another; what the command printed is in a
# file (read from a FIFO, the shell would take it a byte at a time). They
# are in a folder of the machine's own: a shared folder (the emulated
# machine's build folder) may hold no FIFO.
declare -A probe_pid probe_in probe_out
probes_started=0
probe_dir=

# probe_serve: starts the probe of the current width serving, unless it
# runs; false, having said why, when Wine did not start it, three times. A
# probe started in a subshell would go with it: the script starts it
# (preflight, open_session), and a subshell only uses it.
probe_serve() {
  local fifo attempt line in out
  [ -n "${probe_pid[$probe]:-}" ] && alive "${probe_pid[$probe]}" && return 0
  if [ "$BASH_SUBSHELL" -gt 0 ]; then
    echo "note: the probe that serves the run has ended" >&2
    return 1
  fi
  probe_stop
  [ -n "$probe_dir" ] || probe_dir=$(mktemp -d /tmp/vantrel-probe.XXXXXX) || return 1
  probes_started=$((probes_started + 1))
  fifo=$probe_dir/$probes_started
  for attempt in 1 2 3; do
    rm -f "$fifo.in" "$fifo.out"
    mkfifo "$fifo.in" "$fifo.out" || return 1
    # Each end opens its FIFOs in the same order, or both would wait.
    "$wine" "$probe" serve <"$fifo.in" >"$fifo.out" 2>"$fifo.err" &
    probe_pid[$probe]=$!
    exec {in}>"$fifo.in" {out}<"$fifo.out"
    probe_in[$probe]=$in probe_out[$probe]=$out
    # Wine's start of a program: the first one of a run takes longest.
    if IFS= read -r -t "$(awk -v k="${VANTREL_TIME_SCALE:-1}" 'BEGIN { print 30 * k }')" -u "$out" line &&
      [ "${line%$'\r'}" == started ]; then
      return 0
    fi
    echo "note: Wine did not start the probe that serves the run (attempt $attempt of 3):" >&2
    indent <"$fifo.err" >&2
    probe_stop
  done
  return 1
}

# probe_stop: ends the probe of the current width, if it runs.
probe_stop() {
  local pid=${probe_pid[$probe]:-}
  [ -n "$pid" ] || return 0
  eval "exec ${probe_in[$probe]}>&- ${probe_out[$probe]}<&-"
  end_now "$pid"
  unset "probe_pid[$probe]" "probe_in[$probe]" "probe_out[$probe]"
}

# probe_call COMMAND ARGS...: one command of the probe that serves the run;
# what it printed, without carriage returns, on standard output, and what it
# answered as the status. A failure is told on standard error with all the
# command said. An answer that does not come within a limit for a hang ends
# that probe: the next session starts another.
probe_call() {
  local line status= IFS=$'\t' arg answer=$probe_dir/answer
  for arg in "$@"; do
    case $arg in
      *$'\t'* | *$'\n'*) echo "note: probe $1: an argument with a tab or a line end cannot be sent" >&2; return 2 ;;
    esac
  done
  probe_serve || return 1
  rm -f "$answer.out" "$answer.err"
  printf '%s\n' "$(winpath "$answer.out")"$'\t'"$(winpath "$answer.err")"$'\t'"$*" >&"${probe_in[$probe]}"
  if IFS= read -r -t "$(awk -v k="${VANTREL_TIME_SCALE:-1}" 'BEGIN { print 60 * k }')" -u "${probe_out[$probe]}" line; then
    line=${line%$'\r'}
    status=${line#done: }
  fi
  if ! [[ "$status" =~ ^[0-9]+$ ]]; then
    echo "note: probe $*: no answer${line:+ (\"$line\")}; the probe is ended" >&2
    probe_stop
    return 1
  fi
  tr -d '\r' <"$answer.out"
  if [ "$status" -ne 0 ]; then
    echo "note: probe $* answered $status; it said on standard error:" >&2
    tr -d '\r' <"$answer.err" | indent >&2
  fi
  return "$status"
}

# setup_failed WHAT: a write that a scenario's checks rely on did not
# happen (what ran has told why). It fails the run, and answers false for the
# scenario to stop: its checks of the key as it is would pass on a key that
# was never written.
setup_failed() {
  fail "setup: $1"
  return 1
}

# set_value NAME TYPE DATA: the key's value NAME holds DATA, as reg add
# writes them (REG_SZ, REG_EXPAND_SZ, REG_DWORD, REG_BINARY in hex), and
# reads so; else false, the run failed.
set_value() {
  local want got
  winerun "$probe" set "$@" >/dev/null || setup_failed "probe set $*" || return
  want=$(as_listed "$@")
  got=$(listing | name=$1 awk -F'\t' '$1 == ENVIRON["name"]')
  [ "$got" == "$want" ] || { check "setup: probe set $* reads back" "$want" "$got"; return 1; }
}
# What listing() shows of a value that set_value NAME TYPE DATA wrote.
as_listed() {
  case $2 in
    REG_DWORD) printf '%s\t%s\t0x%x\n' "$1" "$2" "$3" ;;
    REG_BINARY) printf '%s\t%s\t%s\n' "$1" "$2" "${3^^}" ;;
    *) printf '%s\t%s\t%s\n' "$1" "$2" "$3" ;;
  esac
}
reg_sz() { set_value "$1" REG_SZ "$2"; }
# reg_quiet ARGS...: reg, its output dropped; false, the run failed, when it
# fails.
reg_quiet() { winerun reg "$@" >/dev/null || { fail "reg $*"; return 1; }; }
# fill_key NAME VALUE...: the key then holds these REG_SZ values and no
# other; else false, the run failed.
fill_key() {
  local left
  winerun "$probe" clear >/dev/null || setup_failed "probe clear" || return 1
  left=$(listing) || return 1
  [ -z "$left" ] || { check "setup: probe clear leaves no value" "" "$left"; return 1; }
  while [ $# -ge 2 ]; do
    reg_sz "$1" "$2" || return 1
    shift 2
  done
}

# The key's values in the registry's enumeration order, NAME<TAB>TYPE<TAB>DATA
# as reg query shows them. A key that the probe cannot read fails the run:
# two listings that both failed would compare equal.
listing() { winerun "$probe" values || { fail "the probe reads the key's values" >&2; return 1; }; }
# The listing $1 with Auto "1" turned to "0".
with_auto_0() { sed 's/^\(Auto\tREG_SZ\t\)1$/\10/' <<<"$1"; }

# The rows the dialog must show for the listing on standard input: every
# value but "Auto" and "UserDebuggerHotKey", with the program's marker for one
# that is not text or does not fit its 260-byte buffer.
rows_to_show() {
  awk -F'\t' -v marker="$MARKER" 'tolower($1) != "auto" && tolower($1) != "userdebuggerhotkey" {
    print $1 "\t" (($2 == "REG_SZ" || $2 == "REG_EXPAND_SZ") && length($3) < 260 ? $3 : marker) }'
}
expected_rows() { listing | rows_to_show; }

# Index of the row named $1 in the rows $2, or -1.
row_index() {
  local i=0 line
  while IFS= read -r line; do
    [ "${line%%$'\t'*}" == "$1" ] && { echo $i; return; }
    i=$((i + 1))
  done <<<"$2"
  echo -1
}

# One value exactly as stored: type, size in bytes, text up to the first zero.
value() { winerun "$probe" value "$1" | tr '\n' ' ' | sed 's/ $//'; }
# 1 when Auto asks for the check box checked: text (REG_SZ or REG_EXPAND_SZ)
# "0", or the number 0 (REG_DWORD), as Windows reads it.
auto_checks_box() {
  [[ "$(value Auto)" =~ ^type:\ [12]\ .*\ text:\ 0$|^type:\ 4\ size:\ 4\ dword:\ 0$ ]] && echo 1 || echo 0
}
# What value() answers for REG_SZ text with its terminating zero.
sz() { echo "type: 1 size: $((${#1} + 1)) text: $1"; }
# The same for REG_EXPAND_SZ text, and for a REG_DWORD number.
expand_sz() { echo "type: 2 size: $((${#1} + 1)) text: $1"; }
dword() { echo "type: 4 size: 4 dword: $1"; }

# check_value LABEL NAME EXPECTED: waits for value NAME to read EXPECTED, for
# 5 s and two reads at least, or until the program has ended (so the check
# reads it only once the program has had time to write), then checks it.
check_value() {
  local label=$1 name=$2 expected=$3 actual
  poll_reads 5 eval 'actual=$(value "$name"); [ "$actual" == "$expected" ] || ended'
  check "$label: \"$name\"" "$expected" "$actual"
}

dialog() { winerun "$probe" dialog >"$work/dialog.txt"; }
# A field of the last dialog(): "focus", "checked", ...
field() { sed -n "s/^$1: //p" "$work/dialog.txt"; }
rows() { sed -n -E 's/^row [0-9]+: (.*)\t[^\t]*$/\1/p' "$work/dialog.txt"; }
selected_rows() { sed -n -E 's/^row [0-9]+: (.*)\tselected$/\1/p' "$work/dialog.txt"; }

# screen_check LABEL [SELECTED]: reads the dialog from the screen as a person
# does (the probe's picture, tesseract for the text) and checks it against the
# key: each row's name and command line drawn in its cells in the key's order,
# nothing below the last row, the check box drawn as Auto says, and the
# selection drawn on the row named SELECTED or on none. What the list holds
# plays no part. The screen is read again until it passes, for 5 s and two
# reads at least, or until the program has ended: a change is painted some
# time after it is made.
screen_check() {
  local label=$1 selected=${2:-} checked ok= line f
  screens=$((screens + 1))
  listing | rows_to_show >"$work/screen-rows.txt"
  checked=$(auto_checks_box)
  poll_reads 5 eval 'read_screen "$checked" "$selected" && ok=yes || ended'
  while IFS= read -r line; do
    case $line in
      'ok: '*) pass "$label: screen: ${line#ok: }" ;;
      'bad: '*) fail "$label: screen: ${line#bad: }" ;;
      *) echo "$line" ;;
    esac
  done <"$work/screen.txt"
  if [ -z "$ok" ]; then
    grep -q '^bad: ' "$work/screen.txt" || fail "$label: screen: read (read_screen.py failed)"
    for f in .ppm -geometry.txt -rows.txt; do mv "$work/screen$f" "$work/screen-$screens$f" 2>/dev/null; done
    echo "    (kept: $work/screen-$screens.ppm, its -geometry.txt and the key's -rows.txt)"
  fi
}
read_screen() {
  if ! winerun "$probe" screen "$(winpath "$work/screen.ppm")" >"$work/screen-geometry.txt" 2>/dev/null; then
    { echo "bad: a picture of the dialog"; indent <"$work/screen-geometry.txt"; } >"$work/screen.txt"
    return 1
  fi
  python3 "$here/read_screen.py" "$work/screen.ppm" "$work/screen-geometry.txt" "$work/screen-rows.txt" "$@" \
    >"$work/screen.txt" 2>&1
}

# The X window of the Vantrel dialog once shown, or nothing. The program's
# message boxes have the same caption: the probe tells them apart.
vantrel_window() { winerun "$probe" shown | sed -n 's/^dialog: \([0-9][0-9]*\)$/\1/p'; }
# The X window of a message box of that dialog, shown, or nothing.
box_window() { winerun "$probe" shown | sed -n 's/^box: \([0-9][0-9]*\)$/\1/p'; }
# Any visible window captioned Vantrel: the dialog or one of its boxes.
any_vantrel_window() { xdotool search --onlyvisible --name '^Vantrel$' 2>/dev/null | head -n 1; }

# help_after KEY: presses it and answers the first line of the message box
# that the dialog then shows, within 3 s and two reads, or "none".
help_after() {
  local help=none
  keys "$1"
  poll_reads 3 eval 'dialog; help=$(field box); [ "$help" != none ] || ended'
  echo "$help"
}

# keys KEY...: presses the keys, once the X window that they are for,
# KEYBOARD, has the keyboard: xdotool sends them to whichever window has the
# X focus. False, the run failed, and nothing pressed, when it has not come
# (wait_keyboard).
KEYBOARD=
keys() {
  local k
  if ! wait_keyboard; then
    fail "keys $*: X window ${KEYBOARD:-(none)} has the keyboard ($(keyboard_holders))"
    return 1
  fi
  for k in "$@"; do
    xdotool key "$k"
    sleep "$KEY_DELAY"
  done
}

# Settles a start: true once a window captioned Vantrel shows within 20 s,
# false when the program ended first.
shows_window() {
  poll 20 eval '[ -n "$(vantrel_window)" ] || ended' && alive "$PID"
}

# open_session LABEL SETTLE WANTED EXE ARGS...: starts the program as the
# next session, settled by SETTLE; sets PID. When SETTLE fails, fails
# "LABEL: WANTED", tells what there was, ends the program and answers false.
open_session() {
  local label=$1 settle=$2 wanted=$3 name
  shift 3
  sessions=$((sessions + 1))
  name=vantrel-$sessions
  probe_serve || { fail "$label: the probe serves the run"; return 1; }
  launch "$name" "$settle" "$@" && return 0
  fail "$label: $wanted"
  alive "$PID" || reap
  { tell_run "$name"; tell_windows; } | indent
  end_now "$PID"
  return 1
}
# True when X window $1 has the keyboard: it is Windows' foreground, to
# which Wine gives the keys, and the X focus, where xdotool sends them, is on
# it or on the dialog, WIN (Wine takes the keys of a window of its program
# for the foreground: a box that the dialog shows may leave the X focus on
# the dialog). A window that has lost the X focus does not become the
# foreground again when it comes back, and its keys are lost: the X focus
# alone does not tell.
has_keyboard() {
  local focus
  [ -n "$1" ] || return 1
  focus=$(xdotool getwindowfocus -f 2>/dev/null)
  { [ "$focus" == "$1" ] || [ "$focus" == "${WIN:-}" ]; } &&
    [ "$(winerun "$probe" foreground)" == "foreground: $1" ]
}
keyboard_holders() {
  echo "the X focus is on $(xdotool getwindowfocus -f 2>/dev/null), Windows' $(winerun "$probe" foreground)"
}
# Waits until KEYBOARD has the keyboard, for 5 s or until the program has
# ended; false when it has not.
wait_keyboard() {
  local ready=
  poll 5 eval 'has_keyboard "$KEYBOARD" && ready=yes || ended'
  [ -n "$ready" ]
}
# Gives X window $1 the keyboard, as a click on it would, and waits until it
# has it; false, the run failed, when it has not.
focus_window() {
  KEYBOARD=$1
  [ -n "$1" ] && xdotool mousemove --window "$1" 5 5 windowfocus "$1" 2>/dev/null
  if ! wait_keyboard; then
    fail "X window ${1:-(none)} takes the keyboard ($(keyboard_holders))"
    return 1
  fi
}

# start LABEL EXE ARGS...: starts the program and gives its window the
# keyboard; sets PID and WIN. When no window shows, fails LABEL, tells what
# there was, ends the program and answers false.
start() {
  open_session "$1" shows_window "no visible window captioned Vantrel within 20 s" "${@:2}" || return 1
  WIN=$(vantrel_window)
  focus_window "$WIN" || { end_now "$PID"; return 1; }
}

# dialog_until TEST: reads the dialog (dialog) until TEST, a command on its
# fields, holds, for 5 s and two reads at least, or until the program has
# ended. A key is handled some time after it is pressed, and the probe's
# reads are answered before the keys waiting in the dialog's queue: a read
# right after a key may not see it yet.
dialog_until() {
  poll_reads 5 eval "dialog; $1 || ended"
}

# tab_path STOP: presses Tab until control STOP has the focus, at most three
# times, and answers the controls the focus went through. Tab always moves
# the focus on: once it has moved, Tab was handled.
tab_path() {
  local path=() id before
  dialog
  before=$(field focus)
  for _ in 1 2 3; do
    keys Tab
    dialog_until '[ "$(field focus)" != "$before" ]'
    id=$(field focus)
    before=$id
    path+=("$id")
    [ "$id" == "$1" ] && break
  done
  echo "${path[*]}"
}

# select_row NAME [COMMAND_LINE]: gives the list the focus with Tab, selects
# the row of that name with Home and Down, as a user does, and checks that it
# is the row selected (with that command line, when one is given).
select_row() {
  local name=$1 index down=() want got fields
  dialog
  [ "$(field focus)" == $LIST ] || tab_path $LIST >/dev/null
  index=$(row_index "$name" "$(rows)")
  for _ in $(seq "$index"); do down+=(Down); done
  if [ $# -eq 2 ]; then want=$name$'\t'$2 fields=1-2; else want=$name fields=1; fi
  keys Home "${down[@]}"
  dialog_until 'got=$(selected_rows | cut -f"$fields"); [ "$got" == "$want" ]'
  check "Home and $index x Down select the $name row" "$want" "$got"
}

# press_set LABEL KEY: presses KEY, which runs Set (alt+s; Return with the
# focus in the list), then Tab, and waits for the Tab to move the focus on
# from where Set leaves it (Alt+S puts it on Set, Return leaves it): keys are
# handled in order, so Set has then ended, and a read of the key sees all
# that it wrote, not only "Auto", its first write. A Set that shows a message
# box is waited for with check_box: the box would take the Tab.
press_set() {
  local label=$1 key=$2 from to
  if [ "$key" == alt+s ]; then
    from=1
  else
    dialog
    from=$(field focus)
  fi
  to=$(next_control "$from")
  keys "$key" Tab
  dialog_until '[ "$(field focus)" == "$to" ]'
  check "$label: Set has ended: the Tab after it moves the focus from $from to $to" "$to" "$(field focus)"
}

# The control that Tab moves the focus to from control $1.
next_control() {
  case $1 in
    1) echo 2 ;;
    2) echo $CHECK_BOX ;;
    $CHECK_BOX) echo $LIST ;;
    *) echo 1 ;;
  esac
}

# finish LABEL KEY [WHAT]: presses KEY and checks that the program ends
# within 10 s; with WHAT, also that KEY wrote nothing ("WHAT: nothing written").
finish() {
  local label=$1 key=$2 before
  if [ $# -eq 3 ]; then before=$(listing); fi
  keys "$key"
  if poll 10 ended; then
    reap
    pass "$label: $key ends the program"
  else
    fail "$label: $key ends the program (pid $PID still running after 10 s)"
    end_now "$PID"
  fi
  if [ $# -eq 3 ]; then check "$3: nothing written" "$before" "$(listing)"; fi
}

# Settles the crasher's start: its end, with its exit code. The debugger
# that Windows starts for the crash is a child of the crashed process: when it
# is any program but DEBUGGER_EXE (the recorder's file name), the outcome is
# known at once; that debugger is then ended and named in OTHER_DEBUGGER, and
# the crasher is ended too. A window that the crashed program shows meanwhile
# is Windows asking the user whether to start the debugger: ASKED holds its X
# window and caption. The crasher is ended after 30 s if nothing ended it.
crash_ends() {
  OTHER_DEBUGGER=
  poll 30 crash_settled || true
  local pid
  for pid in $(sed -n 's/^pid \([0-9]*\): .*/\1/p' <<<"$OTHER_DEBUGGER"); do
    winerun "$probe" end "$pid" >/dev/null
  done
  alive "$PID" && kill "$PID" 2>/dev/null
  reap
}
# The process id that the crasher said, once it has said it.
crasher_pid() { tr -d '\r' <"$work/crasher.out" | sed -n 's/^pid: //p'; }
crash_settled() {
  local crash_pid asking
  ended && return 0
  crash_pid=$(crasher_pid)
  [ -n "$crash_pid" ] || return 1
  asking=$(winerun "$probe" asking "$crash_pid" | sed -n 's/^asking: //p')
  [ "$asking" == none ] || ASKED=$asking
  # A process that Windows is still making has no file name yet.
  OTHER_DEBUGGER=$(winerun "$probe" children "$crash_pid" | grep -vE ": (${DEBUGGER_EXE//./\\.})?$")
  [ -n "$OTHER_DEBUGGER" ]
}
# Settles the crasher's start once Windows asks whether to start the
# debugger, or once the crash has come to an end without asking.
crash_asks() {
  poll 30 eval 'crash_settled || [ -n "$ASKED" ] || [ -n "$(crash_children)" ]'
}
# The processes that the crasher started, once it has said its process id.
crash_children() {
  local crash_pid
  crash_pid=$(crasher_pid)
  [ -z "$crash_pid" ] || winerun "$probe" children "$crash_pid"
}

# crash_launch LINE SETTLE: runs the crasher for a debugger registered with
# command line LINE, settled by SETTLE; answers its exit code when it has
# ended.
crash_launch() {
  rm -f "$record"
  ASKED=
  DEBUGGER_EXE=${1%% *}
  DEBUGGER_EXE=${DEBUGGER_EXE##*\\}
  launch crasher "$2" "$crasher"
}

# check_crash_starts_recorder LABEL [LINE]: runs the crasher and checks that
# Windows started the debugger registered as RECORDER_LINE for it (or the one
# that starts with command line LINE, with %ld for the two numbers) at once,
# without asking: record_debugger wrote its command line, filled in with the
# crashed process's id and an event, to $record, and ended the crashed
# process.
check_crash_starts_recorder() {
  local label=$1 started=${2:-$RECORDER_LINE} crash_rc
  crash_launch "$started" crash_ends
  crash_rc=$?
  check "$label: Windows starts the debugger at once, without asking" "" "$ASKED"
  check_recorded "$label" "$started" "$crash_rc"
}

# check_crash_asks_first LABEL: runs the crasher and checks that Windows
# asks the user before it starts the debugger registered as RECORDER_LINE:
# the crashed program shows a question, and no debugger has started while it
# is up; Enter answers it, and then the recorder starts as above.
check_crash_asks_first() {
  local label=$1 crash_rc
  crash_launch "$RECORDER_LINE" crash_asks
  if [ -z "$ASKED" ]; then
    fail "$label: Windows asks before it starts the debugger (no window of the crashed program within 30 s)"
    crash_ends
    check_recorded "$label" "$RECORDER_LINE" "$?"
    return
  fi
  pass "$label: Windows asks before it starts the debugger (\"${ASKED#* }\")"
  check "$label: while it asks, no debugger has started" "debugger: none, record: none" \
    "debugger: $(crash_children | sed 's/^pid [0-9]*: //' | paste -sd, | sed 's/^$/none/'), record: $([ -f "$record" ] && echo written || echo none)"
  focus_window "${ASKED%% *}" && keys Return
  crash_ends
  crash_rc=$?
  check_recorded "$label, once answered" "$RECORDER_LINE" "$crash_rc"
}

# check_recorded LABEL LINE EXIT_CODE: the crasher, which ended with
# EXIT_CODE, was ended by the recorder that Windows started with command
# line LINE.
check_recorded() {
  local label=$1 started=$2 crash_pid lines="$record.unix" rec_line rec_pid rec_event expected_line
  crash_pid=$(crasher_pid)
  check "$label: ended by the debugger it started (exit code)" "$CRASH_EXIT_CODE" "$3"
  if [ ! -f "$record" ]; then
    fail "$label: record_debugger.exe was started and wrote $record (no such file)"
    if [ -n "$OTHER_DEBUGGER" ]; then
      echo "    Windows started another debugger for the crash:"
      indent <<<"$OTHER_DEBUGGER"
    fi
    echo "    the crasher:"
    tell_run crasher | indent
    return
  fi
  pass "$label: record_debugger.exe was started and wrote $record"
  # Written by a Windows program: lines end in CR LF.
  tr -d '\r' <"$record" >"$lines"
  rec_line=$(sed -n 's/^command line: //p' "$lines")
  rec_pid=$(sed -n 's/^pid: //p' "$lines")
  rec_event=$(sed -n 's/^event: //p' "$lines")
  if [[ "$rec_pid" =~ ^[1-9][0-9]*$ && "$rec_event" =~ ^[1-9][0-9]*$ ]]; then
    pass "$label: the two %ld became decimal numbers, not zero (pid $rec_pid, event $rec_event)"
  else
    fail "$label: the two %ld became decimal numbers, not zero"
    indent <"$lines"
  fi
  check "$label: the pid given is the crashed process's" "$crash_pid" "$rec_pid"
  expected_line=${started/\%ld/$rec_pid}
  expected_line=${expected_line/\%ld/$rec_event}
  check "$label: the debugger's command line is the registered one, filled in" "$expected_line" "$rec_line"
  check "$label: the process could be ended and the event signalled" \
    "terminated: 1, event set: 1" "$(grep -E '^(terminated|event set):' "$lines" | paste -sd, | sed 's/,/, /')"
}

# told NAME [INSERT [ERROR [INSERT2 [INSERT3]]]]: string NAME of the
# program's string table (read from the file) with INSERT for its %1, INSERT2
# for its %2 and INSERT3 for its %3 and, on the line under it, Windows' words
# for error code ERROR: what a message box of the program says of one thing
# it could not do.
told() {
  local text
  text=$(winerun "$probe" string "$(winpath "$vantrel")" "$1") || return 1
  text=${text//'%1'/"${2:-}"}
  text=${text//'%2'/"${4:-}"}
  text=${text//'%3'/"${5:-}"}
  if [ -n "${3:-}" ]; then
    text+=$'\n'$(winerun "$probe" error "$3") || return 1
  fi
  printf '%s\n' "$text"
}

# The message box that the dialog shows, as the probe reads it and its
# picture, in $work/box.txt and $work/box.ppm; false while none shows.
box() { winerun "$probe" box "$(winpath "$work/box.ppm")" >"$work/box.txt" && ! grep -qx 'box: none' "$work/box.txt"; }
# Which of the dialog and a box of it show: "dialog: shown|none", "box: shown|none".
shown_windows() { winerun "$probe" shown | sed -E 's/: [0-9]+$/: shown/'; }

# check_box LABEL TEXT [OWNER]: checks the message box that the dialog shows
# within 5 s as a person sees it: captioned Vantrel, owned by the dialog
# (OWNER "shown", or "not shown" while the dialog opens), one OK button, the
# warning icon, and TEXT both as the box holds it and as read from the screen.
# Then Enter must close it and leave the dialog shown. False when no box
# showed. Each wait ends too once the program has ended: no box comes then.
check_box() {
  local label=$1 expected=$2 owner=${3:-shown} wanted shown=
  poll 5 eval 'box && shown=yes || ended'
  if [ -z "$shown" ]; then
    fail "$label: a message box shows ($(alive "$PID" && echo "none within the limit" || echo "the program ended without one"))"
    return 1
  fi
  # Its icon is drawn some time after it shows.
  wanted=$(printf '%s\n' 'box: Vantrel' "owner: the dialog, $owner" 'button 1: OK' 'icon: warning')
  poll_reads 5 eval 'box; [ "$(box_identity)" == "$wanted" ] || ended'
  check "$label: a message box: caption, owner, buttons, icon" "$wanted" "$(box_identity)"
  check "$label: the box's text" "$expected" "$(sed -n 's/^text: //p' "$work/box.txt")"
  check_box_screen "$label" "$expected"
  # The box has the keyboard while it shows, and the dialog once it has closed.
  KEYBOARD=$(box_window)
  keys Return
  poll 5 eval 'box_closed || ended'
  check "$label: Enter closes the box, the dialog stays" "dialog: shown, box: none, running" \
    "$(shown_windows | paste -sd, | sed 's/,/, /'), $(alive "$PID" && echo running || echo ended)"
  KEYBOARD=$(vantrel_window)
}
box_closed() { [ "$(shown_windows | paste -sd,)" == "dialog: shown,box: none" ]; }
# What the last box() read says of the box but its text.
box_identity() { grep -E '^(box|owner|button [0-9]+|icon): ' "$work/box.txt"; }

# check_box_screen LABEL TEXT: reads the message box that shows from the
# screen (read_box.py), again for up to 5 s until it says TEXT: painting
# follows the showing.
check_box_screen() {
  local label=$1 ok= line
  boxes=$((boxes + 1))
  printf '%s\n' "$2" >"$work/box-expected.txt"
  echo "bad: no message box to read" >"$work/box-read.txt"
  poll 5 eval 'read_box && ok=yes || ended'
  while IFS= read -r line; do
    case $line in
      'ok: '*) pass "$label: screen: ${line#ok: }" ;;
      'bad: '*) fail "$label: screen: ${line#bad: }" ;;
      *) echo "$line" ;;
    esac
  done <"$work/box-read.txt"
  if [ -z "$ok" ]; then
    grep -q '^bad: ' "$work/box-read.txt" || fail "$label: screen: read (read_box.py failed)"
    mv "$work/box.ppm" "$work/box-$boxes.ppm" 2>/dev/null
    cp "$work/box.txt" "$work/box-$boxes.txt"
    echo "    (kept: $work/box-$boxes.ppm and its .txt)"
  fi
}
read_box() {
  box && python3 "$here/read_box.py" "$work/box.ppm" "$work/box.txt" "$work/box-expected.txt" \
    >"$work/box-read.txt" 2>&1
}

# check_no_box LABEL: once the dialog has answered (what a key did is done),
# it shows no message box.
check_no_box() {
  dialog
  check "$1: no message box" none "$(field box)"
}

# Settles a start: true once a message box of the dialog shows within 20 s;
# false when the dialog showed without one, or the program ended first.
shows_box() {
  local shown
  poll 20 eval 'shown=$(shown_windows | paste -sd,); [ "$shown" != "dialog: none,box: none" ] || ended'
  [ "$shown" == "dialog: none,box: shown" ] && alive "$PID"
}

# start_behind_box LABEL EXE ARGS...: starts the program, which must show a
# message box before its dialog, and gives the box the keyboard; sets PID.
# When no box shows first, fails LABEL, ends the program and answers false.
# Once the box is closed, focus_dialog gives the dialog the keyboard.
start_behind_box() {
  open_session "$1" shows_box "a message box shows within 20 s, before the dialog" "${@:2}" || return 1
  focus_window "$(box_window)" || { end_now "$PID"; return 1; }
}
focus_dialog() {
  WIN=$(vantrel_window)
  focus_window "$WIN"
}

# The key's DACL in SDDL, as an administrator sets it: everybody may read
# the key and nobody write it; nobody may read or write it, only give the
# rights back.
READ_ONLY_DACL='D:(A;;KR;;;WD)'
NO_ACCESS_DACL='D:(A;;WD;;;WD)'
ERROR_ACCESS_DENIED=5
# set_dacl SDDL: the key has that DACL, and reads so; else false, the run
# failed.
set_dacl() {
  winerun "$probe" dacl "$1" >/dev/null || setup_failed "probe dacl $1" || return
  local got
  got=$(winerun "$probe" dacl)
  [ "$got" == "$1" ] || { check "setup: the key's DACL reads back" "$1" "$got"; return 1; }
}
# save_dacl: keeps the key's DACL as found, for restore_dacl.
save_dacl() { winerun "$probe" dacl >"$work/dacl-saved.txt"; }
restore_dacl() {
  [ -s "$work/dacl-saved.txt" ] || return 0
  winerun "$probe" dacl "$(cat "$work/dacl-saved.txt")" >/dev/null
  check "the AeDebug key's DACL is as it was found" "$(cat "$work/dacl-saved.txt")" "$(winerun "$probe" dacl)"
}

# save_key NAME: keeps the key as found, for restore_key NAME.
save_key() {
  listing >"$work/$1-saved.txt" || return
  if ! reg_quiet export "$KEY" "$(winpath "$work/$1-saved.reg")" /y; then
    echo "FAIL: cannot save $KEY"
    rm -f "$work/$1-saved.reg"
    return 1
  fi
}
restore_key() {
  [ -f "$work/$1-saved.reg" ] || return 0
  fill_key
  reg_quiet import "$(winpath "$work/$1-saved.reg")"
  check "the AeDebug key is as it was found" "$(cat "$work/$1-saved.txt")" "$(listing)"
}

# Ends what a failed check left running, but the probes that serve the run.
end_programs() {
  local pid
  for pid in $(jobs -p); do
    printf '%s\n' "${probe_pid[@]}" | grep -qx "$pid" || end_now "$pid"
  done
}

# summary NAME STATUS: the verdict, and the exit code that tells it. STATUS
# is the script's own when it ended: a run that stopped before the end of its
# scenarios (an error in the script, a signal) has failed, whatever its checks
# said.
summary() {
  local p
  for p in "${!probe_pid[@]}"; do probe=$p probe_stop; done
  if [ -s "$subshell_failures" ]; then
    failures=$((failures + $(wc -l <"$subshell_failures")))
  fi
  [ -z "$probe_dir" ] || rm -rf "$probe_dir"
  echo
  if [ -z "$ran_to_end" ]; then
    fail "$1 stopped before the end of its scenarios (exit status $2)"
  fi
  if [ "$failures" -eq 0 ]; then
    echo "$1: all checks passed"
    exit 0
  fi
  echo "$1: $failures check(s) failed"
  exit 1
}

# preflight FILE...: false, having said why, unless the files exist and a run
# can start here; then makes $work anew and sets MARKER, the text that the
# program shows for a value that cannot be shown.
preflight() {
  local f
  for f in "$@"; do
    [ -e "$f" ] || { echo "FAIL: missing $f"; return 1; }
  done
  if [ -z "${DISPLAY:-}" ] || [ -z "${WINEPREFIX:-}" ]; then
    echo "FAIL: needs DISPLAY (an X server such as xvfb-run) and WINEPREFIX"
    return 1
  fi
  for f in "$work" "$@"; do
    case $f in
      *' '*) echo "FAIL: the debugger command line is unquoted: no spaces in $f"; return 1 ;;
    esac
  done
  if [ -n "$(any_vantrel_window)" ]; then
    echo "FAIL: a Vantrel window is already open on $DISPLAY"
    return 1
  fi
  rm -rf "$work"
  mkdir -p "$work"
  subshell_failures=$work/failed-in-subshells.txt
  : >"$subshell_failures"
  probe_serve || return 1
  if ! MARKER=$(winerun "$probe" marker "$(winpath "$vantrel")"); then
    echo "FAIL: no text for a value that cannot be shown in $vantrel"
    return 1
  fi
}
