#!/usr/bin/env bash
# Drives the built Vantrel.exe under Wine on the current X display as a user
# would: keys to its window, then the AeDebug key read back with reg and the
# probe, and a real crash to see which debugger Windows starts.
#
# The file reads top to bottom: the checks; starting Windows programs (one
# helper, which also retries Wine's loader); reading the key and the dialog;
# a session with the program (start, keys, select_row, finish); putting the
# key back; then one function a scenario, and last the list that runs them in
# order. Each scenario writes the key it needs, starts its program and ends
# it; one that goes on from another's result says so, and the list runs it
# only after that one.
#
# Usage: e2e.sh WINE VANTREL.EXE RECORD_DEBUGGER.EXE CRASHER.EXE RESOURCE_TOOL.EXE PROBE.EXE WORKDIR
# WINEPREFIX must name a prefix whose wineserver is running; the AeDebug key
# is put back as it was found, whatever happens.
set -u

if [ $# -ne 7 ]; then
  echo "usage: $0 WINE VANTREL.EXE RECORD_DEBUGGER.EXE CRASHER.EXE RESOURCE_TOOL.EXE PROBE.EXE WORKDIR" >&2
  exit 2
fi
# Absolute: the paths go into Windows command lines as Z:\...
wine=$1
vantrel=$(realpath -m "$2")
recorder=$(realpath -m "$3")
crasher=$(realpath -m "$4")
resource_tool=$(realpath -m "$5")
probe=$(realpath -m "$6")
work=$(realpath -m "$7")

KEY='HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion\AeDebug'
WINEDBG_LINE='winedbg --auto %ld %ld'
ALPHA_LINE='alpha.exe -p %ld -e %ld'
CRASH_EXIT_CODE=77   # what record_debugger ends the crashed process with
KEY_DELAY=0.3
LIST=1002            # control ids, as the probe reports the focus
CHECK_BOX=1001

failures=0
sessions=0
screens=0
here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")

pass() { echo "PASS: $1"; }
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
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

# SECONDS of a time limit in microseconds, stretched by VANTREL_TIME_SCALE
# (default 1): an emulated machine, ten times slower, sets 10.
limit_us() { awk -v s="$1" -v k="${VANTREL_TIME_SCALE:-1}" 'BEGIN { printf "%d", s * k * 1000000 }'; }

# poll SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds; false
# if it has not within SECONDS (scaled). The command may set its caller's
# variables.
poll() {
  local deadline=$((${EPOCHREALTIME//[!0-9]/} + $(limit_us "$1")))
  shift
  until "$@"; do
    [ "${EPOCHREALTIME//[!0-9]/}" -lt "$deadline" ] || return 1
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

# launch NAME SETTLE EXE ARGS...: starts a Windows program in the background,
# its standard output in $work/NAME.out and its standard error in
# $work/NAME.err (never a pipe, which a Wine service could keep open), sets
# PID, then runs SETTLE, which returns once the start has come to something;
# answers what SETTLE answers.
# Now and then Wine's loader fails to start a program ("ShellExecuteEx failed:
# Internal error" on standard output, and the program ends): it is started
# again, three times at most.
launch() {
  local name=$1 settle=$2 attempt status
  shift 2
  for attempt in 1 2 3; do
    "$wine" "$@" </dev/null >"$work/$name.out" 2>"$work/$name.err" &
    PID=$!
    "$settle"
    status=$?
    if alive "$PID" || ! grep -q '^ShellExecuteEx failed' "$work/$name.out"; then
      break
    fi
    echo "note: Wine could not start $1 (attempt $attempt)" >&2
    sleep 0.5
  done
  return "$status"
}

# Settles a start: the program has ended; answers its exit code.
runs_to_end() { wait "$PID"; }

# Runs a Windows program to its end; its standard output, without carriage
# returns, is ours. A failure is told on standard error with all the program
# said: a check of what it printed would show only an empty answer.
winerun() {
  local PID rc
  launch winerun runs_to_end "$@"
  rc=$?
  if [ $rc -ne 0 ]; then
    echo "note: $* ended with exit code $rc, saying:" >&2
    cat "$work/winerun.out" "$work/winerun.err" | tr -d '\r' | indent >&2
  fi
  tr -d '\r' <"$work/winerun.out"
  return $rc
}

reg_quiet() { winerun reg "$@" >/dev/null; }
reg_sz() { reg_quiet add "$KEY" /v "$1" /t REG_SZ /d "$2" /f; }
# fill_key NAME VALUE...: the key then holds these REG_SZ values and no other.
fill_key() {
  reg_quiet delete "$KEY" /va /f
  while [ $# -ge 2 ]; do
    reg_sz "$1" "$2"
    shift 2
  done
}

# The key's values in the registry's enumeration order, NAME<TAB>TYPE<TAB>DATA.
listing() {
  winerun reg query "$KEY" | sed -n -E 's/^    (.+)    (REG_[A-Z_]+)    ?(.*)$/\1\t\2\t\3/p'
}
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
# 1 when Auto asks for the check box checked: text (REG_SZ or REG_EXPAND_SZ) "0".
auto_checks_box() { [[ "$(value Auto)" =~ ^type:\ [12]\ .*\ text:\ 0$ ]] && echo 1 || echo 0; }
# What value() answers for REG_SZ text with its terminating zero.
sz() { echo "type: 1 size: $((${#1} + 1)) text: $1"; }

# Waits up to 5 s for value $1 to read $2 (so the check reads it only once
# the program has had time to write), then checks it.
check_value() {
  local label=$1 name=$2 expected=$3 actual
  poll 5 eval 'actual=$(value "$name"); [ "$actual" == "$expected" ]'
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
# plays no part. The screen is read again for up to 5 s until it passes: a
# change is painted some time after it is made.
screen_check() {
  local label=$1 selected=${2:-} checked ok=yes line f
  screens=$((screens + 1))
  winerun "$probe" values | rows_to_show >"$work/screen-rows.txt"
  checked=$(auto_checks_box)
  poll 5 read_screen "$checked" "$selected" || ok=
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

vantrel_window() { xdotool search --onlyvisible --name '^Vantrel$' 2>/dev/null | head -n 1; }

# help_after KEY: presses it and answers the first line of the help box that
# the dialog then shows within 3 s, or "none".
help_after() {
  local help=none
  keys "$1"
  poll 3 eval 'dialog; help=$(field help); [ "$help" != none ]'
  echo "$help"
}

keys() {
  local k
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

# start LABEL EXE ARGS...: starts the program and gives its window the
# keyboard; sets PID and WIN. When no window shows, fails LABEL, ends the
# program and answers false.
start() {
  local label=$1
  shift
  sessions=$((sessions + 1))
  if ! launch "vantrel-$sessions" shows_window "$@"; then
    fail "$label: no visible window captioned Vantrel within 20 s"
    end_now "$PID"
    return 1
  fi
  WIN=$(vantrel_window)
  xdotool mousemove --window "$WIN" 5 5 windowfocus "$WIN"
  sleep 0.5
}

# tab_path STOP: presses Tab until control STOP has the focus, at most three
# times, and answers the controls the focus went through.
tab_path() {
  local path=() id
  for _ in 1 2 3; do
    keys Tab
    dialog
    id=$(field focus)
    path+=("$id")
    [ "$id" == "$1" ] && break
  done
  echo "${path[*]}"
}

# select_row NAME [COMMAND_LINE]: gives the list the focus with Tab, selects
# the row of that name with Home and Down, as a user does, and checks that it
# is the row selected (with that command line, when one is given).
select_row() {
  local name=$1 index down=() want got
  dialog
  [ "$(field focus)" == $LIST ] || tab_path $LIST >/dev/null
  index=$(row_index "$name" "$(rows)")
  for _ in $(seq "$index"); do down+=(Down); done
  keys Home "${down[@]}"
  dialog
  if [ $# -eq 2 ]; then
    want=$name$'\t'$2
    got=$(selected_rows)
  else
    want=$name
    got=$(selected_rows | cut -f1)
  fi
  check "Home and $index x Down select the $name row" "$want" "$got"
}

# finish LABEL KEY [WHAT]: presses KEY and checks that the program ends
# within 10 s; with WHAT, also that KEY wrote nothing ("WHAT: nothing written").
finish() {
  local label=$1 key=$2 before
  if [ $# -eq 3 ]; then before=$(listing); fi
  keys "$key"
  if poll 10 ended; then
    wait "$PID" 2>/dev/null
    pass "$label: $key ends the program"
  else
    fail "$label: $key ends the program (pid $PID still running after 10 s)"
    end_now "$PID"
  fi
  if [ $# -eq 3 ]; then check "$3: nothing written" "$before" "$(listing)"; fi
}

saved="$work/aedebug-saved.reg"
restore() {
  local pid
  # What a failed check left running.
  for pid in $(jobs -p); do end_now "$pid"; done
  if [ -f "$saved" ]; then
    reg_quiet delete "$KEY" /va /f
    reg_quiet import "$(winpath "$saved")"
    check "the AeDebug key is as it was found" "$(cat "$work/listing-saved.txt")" "$(listing)"
  fi
  echo
  if [ "$failures" -eq 0 ]; then
    echo "e2e: all checks passed"
    exit 0
  fi
  echo "e2e: $failures check(s) failed"
  exit 1
}

record="$work/record.txt"
RECORDER_LINE="$(winpath "$recorder") $(winpath "$record") -p %ld -e %ld"

# Alt+S makes the selected row the active debugger and keeps the one it
# replaces; Esc quits. False only when the program did not start: the two
# scenarios after it go on from what Alt+S wrote.
scenario_set_makes_selected_row_active() {
  echo "== Set makes the selected row the active debugger (keys: Tab, Home/Down, Alt+S); Esc quits"
  local rows_before before
  fill_key Auto 1 Debugger "$WINEDBG_LINE" Alpha "$ALPHA_LINE" Recorder "$RECORDER_LINE"
  reg_quiet add "$KEY" /v UserDebuggerHotKey /t REG_DWORD /d 0 /f
  rows_before=$(expected_rows)
  start start "$vantrel" || return 1

  dialog
  check "start: caption, buttons, check box, columns" \
    "$(printf '%s\n' 'dialog: Vantrel' 'button 1: &Set' 'button 2: &Quit' \
      'checkbox: Allow selection of debugger before debug' 'column 0: Debugger' 'column 1: Command Line' 'column 2: (none)')" \
    "$(grep -E '^(dialog|button|checkbox|column)' "$work/dialog.txt")"
  check "start: rows are the key's values but Auto and UserDebuggerHotKey, in enumeration order" \
    "$rows_before" "$(rows)"
  check "start: no row selected" "" "$(selected_rows)"
  check "start: Auto \"1\" leaves the check box clear" 0 "$(field checked)"
  check "start: focus on Set, the default button" "focus 1, default 1" "focus $(field focus), default $(field default)"
  check "Tab order from Set: Quit, check box, list" "2 $CHECK_BOX $LIST" "$(tab_path $LIST)"
  select_row Recorder "$RECORDER_LINE"

  keys alt+s
  check_value "Alt+S" Debugger "$(sz "$RECORDER_LINE")"
  check_value "Alt+S" "Previous debugger" "$(sz "$WINEDBG_LINE")"
  check_value "Alt+S" Auto "$(sz 1)"
  check "Alt+S: the other values are untouched, nothing else added" \
    "$(printf '%s\n' "Alpha"$'\t'"REG_SZ"$'\t'"$ALPHA_LINE" "Auto"$'\t'"REG_SZ"$'\t'"1" \
      "Debugger"$'\t'"REG_SZ"$'\t'"$RECORDER_LINE" "Previous debugger"$'\t'"REG_SZ"$'\t'"$WINEDBG_LINE" \
      "Recorder"$'\t'"REG_SZ"$'\t'"$RECORDER_LINE" "UserDebuggerHotKey"$'\t'"REG_DWORD"$'\t'"0x0")" \
    "$(listing)"
  reg_quiet export "$KEY" "$(winpath "$work/after-set.reg")" /y
  check "Alt+S: reg export shows both command lines" \
    "$(printf '%s\n' "\"Debugger\"=\"${RECORDER_LINE//\\/\\\\}\"" "\"Previous debugger\"=\"$WINEDBG_LINE\"")" \
    "$(iconv -f UTF-16 -t UTF-8 "$work/after-set.reg" | tr -d '\r' | grep -E '^"(Debugger|Previous debugger)"=')"
  check "Alt+S: the dialog stays open" "running, window shown" \
    "$(alive "$PID" && echo running || echo ended), $([ -n "$(vantrel_window)" ] && echo 'window shown' || echo 'no window')"
  dialog
  check "Alt+S: the list is read again, no row selected" \
    "$(expected_rows)"$'\n'"selected: " "$(rows)"$'\n'"selected: $(selected_rows | cut -f1 | paste -sd,)"
  screen_check Alt+S

  before=$(listing)
  keys alt+s
  sleep 1
  check "Alt+S again with no row selected: Debugger and Previous debugger stay" "$before" "$(listing)"
  dialog
  check "after Alt+S the focus is on Set" 1 "$(field focus)"
  select_row "Previous debugger"
  screen_check "Alt+S, then a row selected" "Previous debugger"

  finish Esc Escape Esc
}

# Settles the crasher's start: its end, with its exit code; it is ended after
# 30 s if no debugger ended it.
crash_ends() {
  poll 30 ended || kill "$PID" 2>/dev/null
  wait "$PID"
}

# Goes on from scenario_set_makes_selected_row_active: the debugger that Alt+S
# made active there, the Recorder row's command line, is the one Windows must
# start.
scenario_crash_starts_active_debugger() {
  echo "== A crash starts the active debugger"
  local crash_rc crash_pid lines="$record.unix" rec_line rec_pid rec_event expected_line
  rm -f "$record"
  launch crasher crash_ends "$crasher"
  crash_rc=$?
  crash_pid=$(tr -d '\r' <"$work/crasher.out" | sed -n 's/^pid: //p')
  check "crasher: ended by the debugger it started (exit code)" "$CRASH_EXIT_CODE" "$crash_rc"
  if [ ! -f "$record" ]; then
    fail "crasher: record_debugger.exe was started and wrote $record (no such file; crasher said:)"
    tr -d '\r' <"$work/crasher.err" | indent
    return
  fi
  pass "crasher: record_debugger.exe was started and wrote $record"
  # Written by a Windows program: lines end in CR LF.
  tr -d '\r' <"$record" >"$lines"
  rec_line=$(sed -n 's/^command line: //p' "$lines")
  rec_pid=$(sed -n 's/^pid: //p' "$lines")
  rec_event=$(sed -n 's/^event: //p' "$lines")
  if [[ "$rec_pid" =~ ^[1-9][0-9]*$ && "$rec_event" =~ ^[1-9][0-9]*$ ]]; then
    pass "crasher: the two %ld became decimal numbers, not zero (pid $rec_pid, event $rec_event)"
  else
    fail "crasher: the two %ld became decimal numbers, not zero"
    indent <"$lines"
  fi
  check "crasher: the pid given is the crashed process's" "$crash_pid" "$rec_pid"
  expected_line=${RECORDER_LINE/\%ld/$rec_pid}
  expected_line=${expected_line/\%ld/$rec_event}
  check "crasher: the debugger's command line is the registered one, filled in" "$expected_line" "$rec_line"
  check "crasher: the process could be ended and the event signalled" \
    "terminated: 1, event set: 1" "$(grep -E '^(terminated|event set):' "$lines" | paste -sd, | sed 's/,/, /')"
}

# Goes on from scenario_set_makes_selected_row_active: Enter is Set too, and
# selecting the "Previous debugger" row that Alt+S wrote there makes the
# debugger it replaced active again.
scenario_enter_restores_previous() {
  echo "== Enter sets the Previous debugger row back"
  start Enter "$vantrel" || return
  check "Tab order from Set: Quit, check box, list" "2 $CHECK_BOX $LIST" "$(tab_path $LIST)"
  select_row "Previous debugger" "$WINEDBG_LINE"
  keys Return
  check_value "Enter" Debugger "$(sz "$WINEDBG_LINE")"
  check_value "Enter" "Previous debugger" "$(sz "$RECORDER_LINE")"
  check_value "Enter" Auto "$(sz 1)"
  finish Enter Escape
}

# The check box stands for Auto: checked is "0", clear is "1". Only Auto is
# set here: the checks compare with the key as it is, whatever else it holds.
scenario_check_box_writes_auto() {
  echo "== The check box writes Auto (space, Alt+S), Alt+F4 closes"
  local before
  reg_sz Auto 1
  start "check box" "$vantrel" || return
  before=$(listing)
  dialog
  check "Auto \"1\": check box clear" 0 "$(field checked)"
  check "Tab from Set twice reaches the check box" "2 $CHECK_BOX" "$(tab_path $CHECK_BOX)"
  keys space
  dialog
  check "space checks the box" 1 "$(field checked)"
  keys alt+s
  check_value "box checked, Alt+S" Auto "$(sz 0)"
  check "box checked, Alt+S, no row selected: only Auto changes" "$(with_auto_0 "$before")" "$(listing)"
  screen_check "box checked, Alt+S"
  keys Tab Tab space
  dialog
  check "space again clears the box" 0 "$(field checked)"
  keys alt+s
  check_value "box clear, Alt+S" Auto "$(sz 1)"
  finish close alt+F4 close
}

# Command-line arguments are ignored. Only Auto is set here: the rows are
# compared with the key as it is.
scenario_arguments_change_nothing() {
  echo "== Arguments change nothing; Alt+Q quits"
  local rows_before
  reg_sz Auto 0
  rows_before=$(expected_rows)
  start "/foo bar" "$vantrel" /foo bar || return
  dialog
  check "/foo bar: caption" "Vantrel" "$(field dialog)"
  check "/foo bar: same rows" "$rows_before" "$(rows)"
  check "/foo bar: Auto \"0\" checks the box" 1 "$(field checked)"
  check "/foo bar: focus on Set" 1 "$(field focus)"
  finish "/foo bar" alt+q "Alt+Q"
}

scenario_f1_help() {
  echo "== F1 alone shows help from every control; with Shift, Ctrl or Alt it does not"
  local control help
  fill_key Debugger "$WINEDBG_LINE" Alpha "$ALPHA_LINE"
  start help "$vantrel" || return
  dialog
  check "F1: the focus starts on Set" 1 "$(field focus)"
  # Tab order: Set, Quit, the check box, the list.
  for control in 1 2 $CHECK_BOX $LIST; do
    keys shift+F1 ctrl+F1 alt+F1
    dialog
    check "Shift+F1, Ctrl+F1, Alt+F1 on control $control: no help" none "$(field help)"
    help=$(help_after F1)
    if [ "$help" != none ] && [ -n "$help" ]; then
      pass "F1 on control $control: help shows ($help)"
    else
      fail "F1 on control $control: help shows"
    fi
    keys Return
    dialog
    check "F1 on control $control: Enter closes the help, the focus comes back" \
      "none $control" "$(field help) $(field focus)"
    keys Tab
  done
  finish help Escape
}

# With no Debugger value, Set writes one and leaves "Previous debugger" as it was.
scenario_no_active_debugger() {
  echo "== With no active debugger, Set keeps the previous one"
  fill_key Auto 1 "Previous debugger" "$WINEDBG_LINE" Other "$ALPHA_LINE"
  start "no Debugger" "$vantrel" || return
  select_row Other
  keys alt+s
  check_value "no Debugger, Alt+S" Debugger "$(sz "$ALPHA_LINE")"
  check_value "no Debugger, Alt+S" "Previous debugger" "$(sz "$WINEDBG_LINE")"
  finish "no Debugger" Escape
}

scenario_listing_stops_before_debugger() {
  echo "== A listing that stops before Debugger leaves it alone"
  local long_name before
  # A value name of 260 characters ends the listing; Wine enumerates in name
  # order, so this one stands between "Alpha" and "Debugger".
  long_name="C$(printf 'c%.0s' $(seq 259))"
  fill_key Auto 1 Alpha "$ALPHA_LINE" "$long_name" "$ALPHA_LINE" \
    Debugger "$WINEDBG_LINE" "Previous debugger" "$RECORDER_LINE"
  start "long name" "$vantrel" || return
  dialog
  check "long name: the list stops before it" "Alpha"$'\t'"$ALPHA_LINE" "$(rows)"
  before=$(listing)
  select_row Alpha
  keys Tab Tab Tab space alt+s
  check_value "long name, box checked, Alt+S" Auto "$(sz 0)"
  check "long name, Alt+S: only Auto changes" "$(with_auto_0 "$before")" "$(listing)"
  finish "long name" Escape
}

# Settles the start of the copy without a template: true once it has ended,
# within 5 s; sets seen when a Vantrel window showed meanwhile.
ends_at_once() {
  local status
  seen=""
  poll 5 eval '[ -n "$(vantrel_window)" ] && seen=yes; ended'
  status=$?
  [ -n "$(vantrel_window)" ] && seen=yes
  return $status
}

scenario_without_template_ends_at_once() {
  echo "== A build without its dialog template ends at once"
  local notemplate="$work/Vantrel-notemplate.exe" noversion="$work/Vantrel-noversion.exe" before seen
  cp "$vantrel" "$notemplate"
  cp "$vantrel" "$noversion"
  winerun "$resource_tool" list "$(winpath "$vantrel")" >"$work/resources.txt"
  winerun "$resource_tool" delete "$(winpath "$notemplate")" '#5' '#102' >/dev/null
  winerun "$resource_tool" delete "$(winpath "$noversion")" '#16' '#1' >/dev/null
  if grep -q '^#5 #102 ' "$work/resources.txt"; then
    pass "Vantrel.exe has the dialog template (RT_DIALOG 102)"
  else
    fail "Vantrel.exe has the dialog template (RT_DIALOG 102)"
    indent <"$work/resources.txt"
  fi
  check "the copy without the template has every other resource" \
    "$(grep -v '^#5 #102 ' "$work/resources.txt")" "$(winerun "$resource_tool" list "$(winpath "$notemplate")")"
  check "the copy without the version has every other resource" \
    "$(grep -v '^#16 #1 ' "$work/resources.txt")" "$(winerun "$resource_tool" list "$(winpath "$noversion")")"

  # The same rewriting of resources, of something the program does not need,
  # must leave a program that runs: else an ending without a window would
  # prove nothing.
  if start "the copy without the version shows its dialog" "$noversion"; then
    pass "the copy without the version shows its dialog"
    finish "copy without the version" Escape
  fi

  before=$(listing)
  if launch vantrel-notemplate ends_at_once "$notemplate"; then
    wait "$PID" 2>/dev/null
    pass "no template: the program ends within 5 s (exit code $?)"
  else
    fail "no template: the program ends within 5 s (still running)"
    end_now "$PID"
  fi
  check "no template: no Vantrel window appears (seen?)" "" "$seen"
  # An ending at once proves nothing if it was Wine's loader that gave up.
  check "no template: Wine started it" "" "$(grep 'ShellExecuteEx failed' "$work/vantrel-notemplate.out")"
  check "no template: nothing written" "$before" "$(listing)"
}

# The screen read with keys that the other scenarios do not hold: values that
# cannot be shown, no value at all, and more rows than the list has room for.
# Leaves the key empty.
scenario_screen_shows_key() {
  echo "== The screen shows the key: rows that cannot be shown, no rows, 10,000 rows"
  local reg="$work/aedebug-10000.reg"
  fill_key Auto 0 Debugger "$WINEDBG_LINE" Alpha "$ALPHA_LINE" Long "long.exe $(printf 'x%.0s' $(seq 300))"
  reg_quiet add "$KEY" /v Binary /t REG_BINARY /d 0102 /f
  if start "several rows" "$vantrel"; then
    screen_check "several rows"
    finish "several rows" Escape
  fi

  reg_quiet delete "$KEY" /va /f
  if start "no rows" "$vantrel"; then
    screen_check "no rows"
    finish "no rows" Escape
  fi

  # reg add would take minutes for as many values; an import takes seconds.
  awk -v key="${KEY/HKLM/HKEY_LOCAL_MACHINE}" 'BEGIN {
    print "REGEDIT4"; print ""; print "[" key "]"
    for (i = 1; i <= 10000; i++) printf "\"tool %05d\"=\"tool%05d.exe -p %%ld -e %%ld\"\n", i, i
  }' >"$reg"
  reg_quiet import "$(winpath "$reg")"
  if start "10,000 rows" "$vantrel"; then
    screen_check "10,000 rows"
    finish "10,000 rows" Escape
  fi
  reg_quiet delete "$KEY" /va /f
}

for f in "$wine" "$vantrel" "$recorder" "$crasher" "$resource_tool" "$probe"; do
  [ -e "$f" ] || { echo "FAIL: missing $f"; exit 1; }
done
if [ -z "${DISPLAY:-}" ] || [ -z "${WINEPREFIX:-}" ]; then
  echo "FAIL: needs DISPLAY (an X server such as xvfb-run) and WINEPREFIX"
  exit 1
fi
case "$work$recorder" in
  *' '*) echo "FAIL: the debugger command line is unquoted: no spaces in $work or $recorder"; exit 1 ;;
esac
if [ -n "$(vantrel_window)" ]; then
  echo "FAIL: a Vantrel window is already open on $DISPLAY"
  exit 1
fi
rm -rf "$work"
mkdir -p "$work"
if ! MARKER=$(winerun "$probe" marker "$(winpath "$vantrel")"); then
  echo "FAIL: no text for a value that cannot be shown in $vantrel"
  exit 1
fi

listing >"$work/listing-saved.txt"
if ! reg_quiet export "$KEY" "$(winpath "$saved")" /y; then
  echo "FAIL: cannot save $KEY"
  rm -f "$saved"
  exit 1
fi
trap restore EXIT
trap 'exit 1' INT TERM

if scenario_set_makes_selected_row_active; then
  scenario_crash_starts_active_debugger
  scenario_enter_restores_previous
fi
scenario_check_box_writes_auto
scenario_arguments_change_nothing
scenario_f1_help
scenario_no_active_debugger
scenario_listing_stops_before_debugger
scenario_without_template_ends_at_once
scenario_screen_shows_key
