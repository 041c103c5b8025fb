#!/usr/bin/env bash
# Drives the built Vantrel.exe under Wine on the current X display as a user
# would: keys to its window, then the AeDebug key read back with reg and the
# probe, and a real crash to see which debugger Windows starts.
# Usage: e2e.sh WINE64 VANTREL.EXE RECORD_DEBUGGER.EXE CRASHER.EXE RESOURCE_TOOL.EXE PROBE.EXE WORKDIR
# WINEPREFIX must name a prefix whose wineserver is running; the AeDebug key
# is put back as it was found, whatever happens.
set -u

if [ $# -ne 7 ]; then
  echo "usage: $0 WINE64 VANTREL.EXE RECORD_DEBUGGER.EXE CRASHER.EXE RESOURCE_TOOL.EXE PROBE.EXE WORKDIR" >&2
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

failures=0
vantrel_pids=()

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

# A Unix path as Wine sees it through drive Z:.
winpath() { local p="Z:$1"; echo "${p//\//\\}"; }

# Runs a Windows program; its standard output, without carriage returns, is
# ours. Wine's own output goes to a file, never to a pipe that a Wine service
# could keep open.
# Now and then Wine's loader fails to start a builtin program such as reg
# ("ShellExecuteEx failed: Internal error"); that is retried.
winerun() {
  local rc attempt
  for attempt in 1 2 3; do
    "$wine" "$@" </dev/null >"$work/winerun.out" 2>>"$work/wine.err"
    rc=$?
    grep -q '^ShellExecuteEx failed' "$work/winerun.out" || break
    echo "note: Wine could not start $1 (attempt $attempt)" >&2
    sleep 0.5
  done
  tr -d '\r' <"$work/winerun.out"
  return $rc
}

reg_quiet() { winerun reg "$@" >/dev/null; }
reg_sz() { reg_quiet add "$KEY" /v "$1" /t REG_SZ /d "$2" /f; }

# The key's values in the registry's enumeration order, NAME<TAB>TYPE<TAB>DATA.
listing() {
  winerun reg query "$KEY" | sed -n -E 's/^    (.+)    (REG_[A-Z_]+)    ?(.*)$/\1\t\2\t\3/p'
}

# The rows the dialog must show: every value but "Auto" and "UserDebuggerHotKey".
expected_rows() {
  listing | awk -F'\t' 'tolower($1) != "auto" && tolower($1) != "userdebuggerhotkey" { print $1 "\t" $3 }'
}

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
# What value() answers for REG_SZ text with its terminating zero.
sz() { echo "type: 1 size: $((${#1} + 1)) text: $1"; }

# Waits up to 5 s for value $1 to read $2 (so the check reads it only once
# the program has had time to write), then checks it.
check_value() {
  local label=$1 name=$2 expected=$3 actual
  for _ in $(seq 25); do
    actual=$(value "$name")
    [ "$actual" == "$expected" ] && break
    sleep 0.2
  done
  check "$label: \"$name\"" "$expected" "$actual"
}

dialog() { winerun "$probe" dialog >"$work/dialog.txt"; }
# A field of the last dialog(): "focus", "checked", ...
field() { sed -n "s/^$1: //p" "$work/dialog.txt"; }
rows() { sed -n -E 's/^row [0-9]+: (.*)\t[^\t]*$/\1/p' "$work/dialog.txt"; }
selected_rows() { sed -n -E 's/^row [0-9]+: (.*)\tselected$/\1/p' "$work/dialog.txt"; }

keys() {
  local k
  for k in "$@"; do
    xdotool key "$k"
    sleep "$KEY_DELAY"
  done
}

# Presses Tab until the list has the focus, at most three times, and answers
# the controls the focus went through.
tab_path() {
  local path=() id
  for _ in 1 2 3; do
    keys Tab
    dialog
    id=$(field focus)
    path+=("$id")
    [ "$id" == 1002 ] && break
  done
  echo "${path[*]}"
}

alive() { kill -0 "$1" 2>/dev/null; }

# waits_for_exit PID SECONDS: true once the process has ended.
waits_for_exit() {
  local pid=$1 tries=$(($2 * 5))
  for _ in $(seq "$tries"); do
    alive "$pid" || { wait "$pid" 2>/dev/null; return 0; }
    sleep 0.2
  done
  return 1
}

vantrel_window() { xdotool search --onlyvisible --name '^Vantrel$' 2>/dev/null | head -n 1; }

# start EXE OUTPUT ARGS...: starts the program and gives its window the
# keyboard; sets PID and WIN. False when no window came.
start() {
  local exe=$1 out=$2 attempt
  shift 2
  for attempt in 1 2; do
    "$wine" "$exe" "$@" </dev/null >"$out" 2>&1 &
    PID=$!
    vantrel_pids+=("$PID")
    WIN=$(timeout 20 xdotool search --sync --onlyvisible --name '^Vantrel$' 2>/dev/null | head -n 1)
    [ -n "$WIN" ] && break
    # The loader's occasional failure, as in winerun.
    if alive "$PID" || ! grep -q 'ShellExecuteEx failed' "$out"; then
      return 1
    fi
    echo "note: Wine could not start $exe (attempt $attempt)" >&2
  done
  if [ -z "$WIN" ]; then
    return 1
  fi
  xdotool mousemove --window "$WIN" 5 5 windowfocus "$WIN"
  sleep 0.5
  return 0
}

# Ends a session: the key, then the process gone within 10 s.
finish() {
  local label=$1 key=$2
  keys "$key"
  if waits_for_exit "$PID" 10; then
    pass "$label: $key ends the program"
  else
    fail "$label: $key ends the program (pid $PID still running after 10 s)"
    kill -9 "$PID" 2>/dev/null
    wait "$PID" 2>/dev/null
  fi
}

saved="$work/aedebug-saved.reg"
restore() {
  local pid
  for pid in "${vantrel_pids[@]}"; do
    if alive "$pid"; then
      kill -9 "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
    fi
  done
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

listing >"$work/listing-saved.txt"
if ! reg_quiet export "$KEY" "$(winpath "$saved")" /y; then
  echo "FAIL: cannot save $KEY"
  rm -f "$saved"
  exit 1
fi
trap restore EXIT
trap 'exit 1' INT TERM

record="$work/record.txt"
RECORDER_LINE="$(winpath "$recorder") $(winpath "$record") -p %ld -e %ld"

echo "== Set makes the selected row the active debugger (keys: Tab, Home/Down, Alt+S)"
reg_quiet delete "$KEY" /va /f
reg_sz Auto 1
reg_sz Debugger "$WINEDBG_LINE"
reg_sz Alpha "$ALPHA_LINE"
reg_sz Recorder "$RECORDER_LINE"
reg_quiet add "$KEY" /v UserDebuggerHotKey /t REG_DWORD /d 0 /f
rows_before=$(expected_rows)
recorder_row=$(row_index Recorder "$rows_before")

if start "$vantrel" "$work/vantrel-1.out"; then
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

  check "Tab order from Set: Quit, check box, list" "2 1001 1002" "$(tab_path)"
  down=()
  for _ in $(seq "$recorder_row"); do down+=(Down); done
  keys Home "${down[@]}"
  dialog
  check "Home and $recorder_row x Down select the Recorder row" "Recorder"$'\t'"$RECORDER_LINE" "$(selected_rows)"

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

  before=$(listing)
  keys alt+s
  sleep 1
  check "Alt+S again with no row selected: Debugger and Previous debugger stay" "$before" "$(listing)"

  echo "== A crash starts the active debugger"
  rm -f "$record"
  timeout 30 "$wine" "$crasher" </dev/null >"$work/crasher.out" 2>"$work/crasher.err"
  crash_rc=$?
  crash_pid=$(tr -d '\r' <"$work/crasher.out" | sed -n 's/^pid: //p')
  check "crasher: ended by the debugger it started (exit code)" "$CRASH_EXIT_CODE" "$crash_rc"
  if [ -f "$record" ]; then
    pass "crasher: record_debugger.exe was started and wrote $record"
    # Written by a Windows program: lines end in CR LF.
    tr -d '\r' <"$record" >"$record.unix"
    record="$record.unix"
    rec_line=$(sed -n 's/^command line: //p' "$record")
    rec_pid=$(sed -n 's/^pid: //p' "$record")
    rec_event=$(sed -n 's/^event: //p' "$record")
    if [[ "$rec_pid" =~ ^[1-9][0-9]*$ && "$rec_event" =~ ^[1-9][0-9]*$ ]]; then
      pass "crasher: the two %ld became decimal numbers, not zero (pid $rec_pid, event $rec_event)"
    else
      fail "crasher: the two %ld became decimal numbers, not zero"
      indent <"$record"
    fi
    check "crasher: the pid given is the crashed process's" "$crash_pid" "$rec_pid"
    expected_line=${RECORDER_LINE/\%ld/$rec_pid}
    expected_line=${expected_line/\%ld/$rec_event}
    check "crasher: the debugger's command line is the registered one, filled in" "$expected_line" "$rec_line"
    check "crasher: the process could be ended and the event signalled" \
      "terminated: 1, event set: 1" "$(grep -E '^(terminated|event set):' "$record" | paste -sd, | sed 's/,/, /')"
  else
    fail "crasher: record_debugger.exe was started and wrote $record (no such file; crasher said:)"
    tr -d '\r' <"$work/crasher.err" | indent
  fi

  echo "== Enter sets the Previous debugger row back"
  dialog
  check "after Alt+S the focus is on Set" 1 "$(field focus)"
  check "Tab order from Set: Quit, check box, list" "2 1001 1002" "$(tab_path)"
  rows_now=$(rows)
  previous_row=$(row_index "Previous debugger" "$rows_now")
  down=()
  for _ in $(seq "$previous_row"); do down+=(Down); done
  keys Home "${down[@]}"
  dialog
  check "Home and $previous_row x Down select the Previous debugger row" \
    "Previous debugger"$'\t'"$WINEDBG_LINE" "$(selected_rows)"
  keys Return
  check_value "Enter" Debugger "$(sz "$WINEDBG_LINE")"
  check_value "Enter" "Previous debugger" "$(sz "$RECORDER_LINE")"
  check_value "Enter" Auto "$(sz 1)"

  echo "== Esc quits"
  before=$(listing)
  finish "Esc" Escape
  sleep 0.5
  check "Esc: nothing written" "$before" "$(listing)"
else
  fail "start: no visible window captioned Vantrel within 20 s"
fi

echo "== The check box writes Auto (space, Alt+S), Alt+F4 closes"
reg_sz Auto 1
if start "$vantrel" "$work/vantrel-2.out"; then
  before=$(listing)
  dialog
  check "Auto \"1\": check box clear" 0 "$(field checked)"
  check "Tab from Set twice reaches the check box" "2 1001" "$(keys Tab; dialog; a=$(field focus); keys Tab; dialog; echo "$a $(field focus)")"
  keys space
  dialog
  check "space checks the box" 1 "$(field checked)"
  keys alt+s
  check_value "box checked, Alt+S" Auto "$(sz 0)"
  check "box checked, Alt+S, no row selected: only Auto changes" \
    "$(sed 's/^\(Auto\tREG_SZ\t\)1$/\10/' <<<"$before")" "$(listing)"
  keys Tab Tab space
  dialog
  check "space again clears the box" 0 "$(field checked)"
  keys alt+s
  check_value "box clear, Alt+S" Auto "$(sz 1)"
  before=$(listing)
  finish "close" alt+F4
  sleep 0.5
  check "close: nothing written" "$before" "$(listing)"
else
  fail "check box: no visible window captioned Vantrel within 20 s"
fi

echo "== Arguments change nothing; Alt+Q quits"
reg_sz Auto 0
rows_before=$(expected_rows)
if start "$vantrel" "$work/vantrel-3.out" /foo bar; then
  dialog
  check "/foo bar: caption" "Vantrel" "$(field dialog)"
  check "/foo bar: same rows" "$rows_before" "$(rows)"
  check "/foo bar: Auto \"0\" checks the box" 1 "$(field checked)"
  check "/foo bar: focus on Set" 1 "$(field focus)"
  before=$(listing)
  finish "/foo bar" alt+q
  sleep 0.5
  check "Alt+Q: nothing written" "$before" "$(listing)"
else
  fail "/foo bar: no visible window captioned Vantrel within 20 s"
fi

# select_row NAME: selects the row of that name with Home and Down, as a user
# does, and checks that it is the one selected.
select_row() {
  local name=$1 index down=()
  for _ in 1 2 3 4; do
    dialog
    [ "$(field focus)" == 1002 ] && break
    keys Tab
  done
  index=$(row_index "$name" "$(rows)")
  for _ in $(seq "$index"); do down+=(Down); done
  keys Home "${down[@]}"
  dialog
  check "Home and $index x Down select the $name row" "$name" "$(selected_rows | cut -f1)"
}

# help_after KEY: presses it and answers the first line of the help box that
# the dialog then shows within 3 s, or "none".
help_after() {
  local help=none
  keys "$1"
  for _ in $(seq 15); do
    dialog
    help=$(field help)
    [ "$help" != none ] && break
    sleep 0.2
  done
  echo "$help"
}

echo "== F1 alone shows help from every control; with Shift, Ctrl or Alt it does not"
reg_quiet delete "$KEY" /va /f
reg_sz Debugger "$WINEDBG_LINE"
reg_sz Alpha "$ALPHA_LINE"
if start "$vantrel" "$work/vantrel-help.out"; then
  dialog
  check "F1: the focus starts on Set" 1 "$(field focus)"
  # Tab order: Set, Quit, the check box, the list.
  for control in 1 2 1001 1002; do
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
  finish "help" Escape
else
  fail "help: no visible window captioned Vantrel within 20 s"
fi

echo "== With no active debugger, Set keeps the previous one"
reg_quiet delete "$KEY" /va /f
reg_sz Auto 1
reg_sz "Previous debugger" "$WINEDBG_LINE"
reg_sz Other "$ALPHA_LINE"
if start "$vantrel" "$work/vantrel-noactive.out"; then
  select_row Other
  keys alt+s
  check_value "no Debugger, Alt+S" Debugger "$(sz "$ALPHA_LINE")"
  check_value "no Debugger, Alt+S" "Previous debugger" "$(sz "$WINEDBG_LINE")"
  finish "no Debugger" Escape
else
  fail "no Debugger: no visible window captioned Vantrel within 20 s"
fi

echo "== A listing that stops before Debugger leaves it alone"
# A value name of 260 characters ends the listing; Wine enumerates in name
# order, so this one stands between "Alpha" and "Debugger".
long_name="C$(printf 'c%.0s' $(seq 259))"
reg_quiet delete "$KEY" /va /f
reg_sz Auto 1
reg_sz Alpha "$ALPHA_LINE"
reg_sz "$long_name" "$ALPHA_LINE"
reg_sz Debugger "$WINEDBG_LINE"
reg_sz "Previous debugger" "$RECORDER_LINE"
if start "$vantrel" "$work/vantrel-stopped.out"; then
  dialog
  check "long name: the list stops before it" "Alpha"$'\t'"$ALPHA_LINE" "$(rows)"
  before=$(listing)
  select_row Alpha
  keys Tab Tab Tab space alt+s
  check_value "long name, box checked, Alt+S" Auto "$(sz 0)"
  check "long name, Alt+S: only Auto changes" "$(sed 's/^\(Auto\tREG_SZ\t\)1$/\10/' <<<"$before")" "$(listing)"
  finish "long name" Escape
else
  fail "long name: no visible window captioned Vantrel within 20 s"
fi

echo "== A build without its dialog template ends at once"
notemplate="$work/Vantrel-notemplate.exe"
noversion="$work/Vantrel-noversion.exe"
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
if start "$noversion" "$work/vantrel-noversion.out"; then
  pass "the copy without the version shows its dialog"
  finish "copy without the version" Escape
else
  fail "the copy without the version shows its dialog (no window within 20 s)"
fi

before=$(listing)
for attempt in 1 2; do
  "$wine" "$notemplate" </dev/null >"$work/vantrel-notemplate.out" 2>&1 &
  PID=$!
  vantrel_pids+=("$PID")
  seen=""
  ended=""
  for _ in $(seq 50); do
    [ -n "$(vantrel_window)" ] && seen=yes
    if ! alive "$PID"; then
      ended=yes
      break
    fi
    sleep 0.1
  done
  [ -z "$seen" ] && [ -n "$(vantrel_window)" ] && seen=yes
  # An ending at once proves nothing if it was Wine's loader that gave up.
  grep -q 'ShellExecuteEx failed' "$work/vantrel-notemplate.out" || break
  echo "note: Wine could not start $notemplate (attempt $attempt)" >&2
done
if [ -n "$ended" ]; then
  wait "$PID" 2>/dev/null
  pass "no template: the program ends within 5 s (exit code $?)"
else
  fail "no template: the program ends within 5 s (still running)"
  kill -9 "$PID" 2>/dev/null
  wait "$PID" 2>/dev/null
fi
check "no template: no Vantrel window appears (seen?)" "" "$seen"
check "no template: Wine started it" "" "$(grep 'ShellExecuteEx failed' "$work/vantrel-notemplate.out")"
check "no template: nothing written" "$before" "$(listing)"
