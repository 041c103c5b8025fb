#!/usr/bin/env bash
# Drives the built Vantrel.exe under Wine on the current X display as a user
# would (session.sh has the means): keys to its window, then the AeDebug key
# read back with the probe, the dialog and its message boxes read from the
# screen, and a real crash to see which debugger Windows starts.
#
# One function a scenario, and last the lists that run them in order, in two
# parts that take about as long: an emulated machine runs them side by side.
# Each scenario writes the key it needs, starts its program and ends it; one
# that goes on from another's result says so, and the list runs it only
# after that one.
#
# Usage: e2e.sh WINE VANTREL.EXE RECORD_DEBUGGER.EXE CRASHER.EXE RESOURCE_TOOL.EXE PROBE.EXE WORKDIR [PART]
# PART is 1 or 2; without it, both run. WINEPREFIX must name a prefix whose
# wineserver is running; the AeDebug key is put back as it was found,
# whatever happens.
set -u

if [ $# -ne 7 ] && [ $# -ne 8 ]; then
  echo "usage: $0 WINE VANTREL.EXE RECORD_DEBUGGER.EXE CRASHER.EXE RESOURCE_TOOL.EXE PROBE.EXE WORKDIR [PART]" >&2
  exit 2
fi
part=${8:-}
# Absolute: the paths go into Windows command lines as Z:\...
wine=$1
vantrel=$(realpath -m "$2")
recorder=$(realpath -m "$3")
crasher=$(realpath -m "$4")
resource_tool=$(realpath -m "$5")
probe=$(realpath -m "$6")
work=$(realpath -m "$7")

source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/session.sh"
record="$work/record.txt"
RECORDER_LINE="$(winpath "$recorder") $(winpath "$record") -p %ld -e %ld"

# Alt+S makes the selected row the active debugger and keeps the one it
# replaces; Esc quits. False only when the key could not be filled or the
# program did not start: the two scenarios after it go on from what Alt+S
# wrote.
scenario_set_makes_selected_row_active() {
  echo "== Set makes the selected row the active debugger (keys: Tab, Home/Down, Alt+S); Esc quits"
  local rows_before before
  fill_key Auto 1 Debugger "$WINEDBG_LINE" Alpha "$ALPHA_LINE" Recorder "$RECORDER_LINE" || return
  set_value UserDebuggerHotKey REG_DWORD 0 || return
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

  press_set "Alt+S" alt+s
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
  # The box changed first, so that this Set has something to write: "Auto",
  # and nothing else. Alt+S puts the focus on Set, from the check box: the
  # Tab after it then takes it to Quit, not to the list.
  keys Tab space
  dialog_until '[ "$(field checked)" == 1 ]'
  press_set "Alt+S again with no row selected" alt+s
  check_value "Alt+S again with no row selected, the box checked" Auto "$(sz 0)"
  check "Alt+S again with no row selected: Debugger and Previous debugger stay" "$(with_auto_0 "$before")" \
    "$(listing)"
  select_row "Previous debugger"
  screen_check "Alt+S, then a row selected" "Previous debugger"

  # Esc with the box changed and a row selected whose Set would change the
  # debugger: an Esc that also ran Set would write.
  keys Tab Tab Tab space
  dialog_until '[ "$(field checked)" == 0 ]'
  finish Esc Escape Esc
}
# Goes on from scenario_set_makes_selected_row_active: the debugger that Alt+S
# made active there, the Recorder row's command line, is the one Windows must
# start.
scenario_crash_starts_active_debugger() {
  echo "== A crash starts the active debugger"
  # At once: "Auto" "0" would have Windows ask first.
  reg_sz Auto 1 || return
  check_crash_starts_recorder crasher
}

# Goes on from scenario_set_makes_selected_row_active: Enter is Set too, and
# selecting the "Previous debugger" row that Alt+S wrote there makes the
# debugger it replaced active again.
scenario_enter_restores_previous() {
  echo "== Enter sets the Previous debugger row back"
  start Enter "$vantrel" || return
  check "Tab order from Set: Quit, check box, list" "2 $CHECK_BOX $LIST" "$(tab_path $LIST)"
  select_row "Previous debugger" "$WINEDBG_LINE"
  press_set "Enter" Return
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
  fill_key Auto 1 Debugger "$WINEDBG_LINE" Alpha "$ALPHA_LINE" || return
  start "check box" "$vantrel" || return
  before=$(listing)
  dialog
  check "Auto \"1\": check box clear" 0 "$(field checked)"
  check "Tab from Set twice reaches the check box" "2 $CHECK_BOX" "$(tab_path $CHECK_BOX)"
  keys space
  dialog_until '[ "$(field checked)" == 1 ]'
  check "space checks the box" 1 "$(field checked)"
  press_set "box checked, Alt+S" alt+s
  check_value "box checked, Alt+S" Auto "$(sz 0)"
  check "box checked, Alt+S, no row selected: only Auto changes" "$(with_auto_0 "$before")" "$(listing)"
  screen_check "box checked, Alt+S"
  keys Tab space
  dialog_until '[ "$(field checked)" == 0 ]'
  check "space again clears the box" 0 "$(field checked)"
  press_set "box clear, Alt+S" alt+s
  check_value "box clear, Alt+S" Auto "$(sz 1)"
  check "box clear, Alt+S, no row selected: only Auto changes" "$before" "$(listing)"
  # Alt+F4 with the box changed and a row selected whose Set would change
  # the debugger: an Alt+F4 that also ran Set would write.
  keys Tab space
  dialog_until '[ "$(field checked)" == 1 ]'
  select_row Alpha
  finish close alt+F4 close
}

# Command-line arguments are ignored. Only Auto is set here: the rows are
# compared with the key as it is.
scenario_arguments_change_nothing() {
  echo "== Arguments change nothing; Alt+Q quits"
  local rows_before
  fill_key Auto 0 Debugger "$WINEDBG_LINE" Alpha "$ALPHA_LINE" || return
  rows_before=$(expected_rows)
  start "/foo bar" "$vantrel" /foo bar || return
  dialog
  check "/foo bar: caption" "Vantrel" "$(field dialog)"
  check "/foo bar: same rows" "$rows_before" "$(rows)"
  check "/foo bar: Auto \"0\" checks the box" 1 "$(field checked)"
  check "/foo bar: focus on Set" 1 "$(field focus)"
  # Alt+Q with the box changed and a row selected whose Set would change
  # the debugger: an Alt+Q that also ran Set would write.
  keys Tab Tab space
  dialog_until '[ "$(field checked)" == 0 ]'
  select_row Alpha
  finish "/foo bar" alt+q "Alt+Q"
}

scenario_f1_help() {
  echo "== F1 alone shows help from every control; with Shift, Ctrl or Alt it does not"
  local control help help_line icon
  fill_key Debugger "$WINEDBG_LINE" Alpha "$ALPHA_LINE" || return
  help_line=$(told IDS_HELP_MAIN | head -n 1)
  start help "$vantrel" || return
  dialog
  check "F1: the focus starts on Set" 1 "$(field focus)"
  # Tab order: Set, Quit, the check box, the list, and back to Set.
  for control in 1 2 $CHECK_BOX $LIST; do
    help=$(help_after F1)
    # Its icon is drawn some time after it shows.
    poll_reads 3 eval 'box; icon=$(sed -n "s/^icon: //p" "$work/box.txt"); [ "$icon" == information ] || ended'
    check "F1 on control $control: the help shows, with the information icon" \
      "$help_line (icon: information)" "$help (icon: $icon)"
    [ "$control" == 1 ] && check_box_screen "F1 on control 1: the help" "$(told IDS_HELP_MAIN)"
    # The help has the keyboard while it shows, and the dialog once it has closed.
    KEYBOARD=$(box_window)
    keys Return
    dialog_until '[ "$(field box) $(field focus)" == "none $control" ]'
    KEYBOARD=$WIN
    check "F1 on control $control: Enter closes the help, the focus comes back" \
      "none $control" "$(field box) $(field focus)"
    # Keys are handled in order: once the Tab after them has moved the
    # focus, they have been handled; a help they showed would have taken it.
    keys shift+F1 ctrl+F1 alt+F1 Tab
    dialog_until '[ "$(field focus)" != "$control" ]'
    check "Shift+F1, Ctrl+F1, Alt+F1 on control $control: no help, and Tab moves on" \
      "none $(next_control "$control")" "$(field box) $(field focus)"
  done
  finish help Escape
}

# With no Debugger value, Set writes one and leaves "Previous debugger" as it was.
scenario_no_active_debugger() {
  echo "== With no active debugger, Set keeps the previous one"
  fill_key Auto 1 "Previous debugger" "$WINEDBG_LINE" Other "$ALPHA_LINE" || return
  start "no Debugger" "$vantrel" || return
  select_row Other
  press_set "no Debugger, Alt+S" alt+s
  check_value "no Debugger, Alt+S" Debugger "$(sz "$ALPHA_LINE")"
  check_value "no Debugger, Alt+S" "Previous debugger" "$(sz "$WINEDBG_LINE")"
  finish "no Debugger" Escape
}

# The listing tells, before the dialog shows, that it could not read the
# whole key: here a name too long for it, and an "Auto" that is not one of
# the plain values, in one box. "Debugger", which it did not reach, is read
# by its name, and Set keeps it as "Previous debugger".
scenario_listing_stops_before_debugger() {
  echo "== A listing that stops before Debugger says so, and Set still keeps Debugger"
  local long_name before
  # A value name of 260 characters ends the listing; Wine enumerates in name
  # order, so this one stands between "Alpha" and "Debugger".
  long_name="C$(printf 'c%.0s' $(seq 259))"
  fill_key Auto 1 Alpha "$ALPHA_LINE" "$long_name" "$ALPHA_LINE" \
    Debugger "$WINEDBG_LINE" "Previous debugger" "$RECORDER_LINE" || return
  set_value Auto REG_BINARY 31 || return
  start_behind_box "long name" "$vantrel" || return
  check_box "long name, at start" \
    "$(told IDS_LIST_NAME_TOO_LONG)"$'\n\n'"$(told IDS_LIST_AUTO_ODD REG_BINARY "" 31 "$(told IDS_BOX_CLEAR)")" "not shown"
  focus_dialog
  dialog
  check "long name: the list stops before it" "Alpha"$'\t'"$ALPHA_LINE" "$(rows)"
  check "long name: the box shows the data as text, \"1\": clear" 0 "$(field checked)"
  before=$(listing)
  select_row Alpha
  keys Tab Tab Tab space alt+s
  # The list is read again, and stops again: the box that says so shows
  # once Set has written all that it writes.
  check_box "long name, Alt+S" "$(told IDS_LIST_NAME_TOO_LONG)"
  # The box changed: "Auto" becomes the plain text it asks for.
  check_value "long name, box checked, Alt+S" Auto "$(sz 0)"
  check_value "long name, box checked, Alt+S" Debugger "$(sz "$ALPHA_LINE")"
  check_value "long name, box checked, Alt+S" "Previous debugger" "$(sz "$WINEDBG_LINE")"
  check "long name, Alt+S: Auto, Debugger and Previous debugger change, nothing else" \
    "$(sed -e 's/^Auto\tREG_BINARY\t.*$/Auto\tREG_SZ\t0/' -e "s/^Debugger\\tREG_SZ\\t.*/Debugger\tREG_SZ\t$ALPHA_LINE/" \
      -e "s/^Previous debugger\\tREG_SZ\\t.*/Previous debugger\tREG_SZ\t$WINEDBG_LINE/" <<<"$before")" "$(listing)"
  finish "long name" Escape
}

# The check box says whether Windows asks before it starts the debugger: a
# real crash shows it. Checked and set, the crashed program shows Windows'
# question and no debugger starts until it is answered; clear and set, the
# debugger starts at once.
scenario_check_box_decides_what_a_crash_does() {
  echo "== The check box, set, decides what a crash does: ask first, or start the debugger at once"
  fill_key Auto 1 Debugger "$WINEDBG_LINE" Recorder "$RECORDER_LINE" || return
  if start "ask first" "$vantrel"; then
    select_row Recorder "$RECORDER_LINE"
    tab_path $CHECK_BOX >/dev/null
    keys space
    dialog_until '[ "$(field checked)" == 1 ]'
    press_set "box checked, Alt+S" alt+s
    check_value "box checked, Alt+S" Auto "$(sz 0)"
    check_value "box checked, Alt+S" Debugger "$(sz "$RECORDER_LINE")"
    finish "ask first" Escape
    check_crash_asks_first "box checked, a crash"
  fi
  if start "at once" "$vantrel"; then
    dialog
    check "at once: Auto \"0\" checks the box" 1 "$(field checked)"
    tab_path $CHECK_BOX >/dev/null
    keys space
    dialog_until '[ "$(field checked)" == 0 ]'
    press_set "box clear, Alt+S" alt+s
    check_value "box clear, Alt+S" Auto "$(sz 1)"
    finish "at once" Escape
    check_crash_starts_recorder "box clear, a crash"
  fi
}

# Settles the start of the copy without a template: true once it has ended,
# within 5 s; sets seen when a window captioned Vantrel (a dialog or a
# message box) showed meanwhile.
ends_at_once() {
  local status
  seen=""
  poll 5 eval '[ -n "$(any_vantrel_window)" ] && seen=yes; ended'
  status=$?
  [ -n "$(any_vantrel_window)" ] && seen=yes
  return $status
}

scenario_without_template_ends_at_once() {
  echo "== A build without its dialog template ends at once"
  local notemplate="$work/Vantrel-notemplate.exe" noversion="$work/Vantrel-noversion.exe" before seen
  { cp "$vantrel" "$notemplate" && cp "$vantrel" "$noversion"; } || setup_failed "two copies of $vantrel" || return
  winerun "$resource_tool" list "$(winpath "$vantrel")" >"$work/resources.txt" ||
    setup_failed "resource_tool list" || return
  winerun "$resource_tool" delete "$(winpath "$notemplate")" '#5' '#102' >/dev/null ||
    setup_failed "resource_tool delete of the template" || return
  winerun "$resource_tool" delete "$(winpath "$noversion")" '#16' '#1' >/dev/null ||
    setup_failed "resource_tool delete of the version" || return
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
    reap
    pass "no template: the program ends within 5 s (exit code $EXIT_CODE)"
  else
    fail "no template: the program ends within 5 s (still running)"
    end_now "$PID"
  fi
  check "no template: no Vantrel window appears (seen?)" "" "$seen"
  # An ending at once proves nothing if Windows never started it.
  check "no template: Windows started it" running \
    "$(tr -d '\r' <"$work/vantrel-notemplate.out" | sed -n 's/^\(running\): pid [0-9]*$/\1/p')"
  check "no template: nothing written" "$before" "$(listing)"
}

# The screen read with keys that the other scenarios do not hold: values that
# cannot be shown, no value at all, and more rows than the list has room for.
# Leaves the key empty.
scenario_screen_shows_key() {
  echo "== The screen shows the key: rows that cannot be shown, no rows, 10,000 rows"
  local reg="$work/aedebug-10000.reg" imported
  fill_key Auto 0 Debugger "$WINEDBG_LINE" Alpha "$ALPHA_LINE" Long "long.exe $(printf 'x%.0s' $(seq 300))" || return
  set_value Binary REG_BINARY 0102 || return
  if start "several rows" "$vantrel"; then
    screen_check "several rows"
    finish "several rows" Escape
  fi

  fill_key || return
  if start "no rows" "$vantrel"; then
    screen_check "no rows"
    finish "no rows" Escape
  fi

  # reg add would take minutes for as many values; an import takes seconds.
  awk -v key="${KEY/HKLM/HKEY_LOCAL_MACHINE}" 'BEGIN {
    print "REGEDIT4"; print ""; print "[" key "]"
    for (i = 1; i <= 10000; i++) printf "\"tool %05d\"=\"tool%05d.exe -p %%ld -e %%ld\"\n", i, i
  }' >"$reg"
  reg_quiet import "$(winpath "$reg")" || return
  # Counted before the dialog is judged against the key as it is, which a
  # key that the import never filled would pass with no rows.
  imported=$(listing | awk -F'\t' '$2 == "REG_SZ" && length($1) == 10 && substr($1, 1, 5) == "tool " &&
    $3 == "tool" substr($1, 6) ".exe -p %ld -e %ld" { n++ } END { print n + 0 " of " NR }')
  check "10,000 rows: the key holds the 10,000 values imported, and no other" "10000 of 10000" "$imported"
  [ "$imported" == "10000 of 10000" ] || return
  if start "10,000 rows" "$vantrel"; then
    screen_check "10,000 rows"
    finish "10,000 rows" Escape
  fi
  fill_key
}

# A debugger registered as REG_EXPAND_SZ through a variable, as installers
# register one: replaced with Set and restored from "Previous debugger", it
# is REG_EXPAND_SZ again with the same bytes, and a crash still starts it,
# with the variable expanded. Keys: Alt+S, then Enter.
scenario_expandable_debugger_restored() {
  echo "== A REG_EXPAND_SZ Debugger, replaced and restored with Set, keeps its type; a crash starts it"
  local system_root folder copy expand_line started_line
  system_root=$(winerun cmd /c echo %SystemRoot%)
  folder=$(winerun winepath -u "$system_root")
  copy="${folder%/}/vantrel-e2e-recorder.exe"
  if [ -z "$system_root" ] || [ ! -d "$folder" ] || ! cp "$recorder" "$copy"; then
    fail "the recorder copied to %SystemRoot% ($system_root, $folder)"
    return
  fi
  expand_line="%SystemRoot%\\vantrel-e2e-recorder.exe $(winpath "$record") -p %ld -e %ld"
  started_line=${expand_line/\%SystemRoot\%/$system_root}
  if ! fill_key Auto 1 Alpha "$ALPHA_LINE" || ! set_value Debugger REG_EXPAND_SZ "$expand_line"; then
    rm -f "$copy"
    return 1
  fi
  check_value "registered" Debugger "$(expand_sz "$expand_line")"
  check_crash_starts_recorder "REG_EXPAND_SZ Debugger, a crash" "$started_line"

  if start "REG_EXPAND_SZ" "$vantrel"; then
    select_row Alpha "$ALPHA_LINE"
    press_set "Alpha set" alt+s
    check_value "Alpha set" Debugger "$(sz "$ALPHA_LINE")"
    check_value "Alpha set" "Previous debugger" "$(expand_sz "$expand_line")"
    check_no_box "Alpha set"
    select_row "Previous debugger" "$expand_line"
    press_set "Previous debugger set back" Return
    check_value "Previous debugger set back" Debugger "$(expand_sz "$expand_line")"
    check_value "Previous debugger set back" "Previous debugger" "$(sz "$ALPHA_LINE")"
    check_value "Previous debugger set back" Auto "$(sz 1)"
    check_no_box "Previous debugger set back"
    finish "REG_EXPAND_SZ" Escape
    check_crash_starts_recorder "REG_EXPAND_SZ Debugger set back, a crash" "$started_line"
  fi
  rm -f "$copy"
}

# Command lines that differ only in letter case mean different things (a
# debugger's -g and -G): each row can be made the active one.
scenario_rows_differing_in_case() {
  echo "== Rows that differ only in letter case can each be made active (Alt+S, Enter)"
  local lower='dbg.exe -p %ld -e %ld -g' upper='dbg.exe -p %ld -e %ld -G'
  fill_key Auto 1 Debugger "$lower" Lower "$lower" Upper "$upper" || return
  start "letter case" "$vantrel" || return
  select_row Upper "$upper"
  press_set "-G set over -g" alt+s
  check_value "-G set over -g" Debugger "$(sz "$upper")"
  check_value "-G set over -g" "Previous debugger" "$(sz "$lower")"
  check_no_box "-G set over -g"
  select_row Lower "$lower"
  press_set "-g set over -G" Return
  check_value "-g set over -G" Debugger "$(sz "$lower")"
  check_value "-g set over -G" "Previous debugger" "$(sz "$upper")"
  check_no_box "-g set over -G"
  finish "letter case" Escape
}

# refused_set LABEL ROW TEXT AUTO: with the program started, selects ROW,
# toggles the check box and presses Alt+S. The message box must say TEXT, and
# Enter close it; "Auto" must then read AUTO exactly (what value() answers)
# and every other value be as it was.
refused_set() {
  local label=$1 row=$2 text=$3 auto=$4 others
  others=$(listing | grep -v $'^Auto\t')
  select_row "$row"
  keys Tab Tab Tab space alt+s
  check_box "$label, box toggled, Alt+S" "$text"
  check "$label: \"Auto\"" "$auto" "$(value Auto)"
  check "$label: the other values are as they were" "$others" "$(listing | grep -v $'^Auto\t')"
}

# Keys made from outside, as users meet them, where Set cannot do all that
# was asked: each case tells why in a message box and writes only "Auto", or
# nothing when the key cannot be written. Once "Debugger" changed under it,
# the list shows the new command line, and the next Set keeps that one.
scenario_set_tells_what_it_could_not_do() {
  echo "== Set tells in a message box what it could not do, and writes only what it may"
  local changed_line='changed.exe -p %ld -e %ld' changed_again='changed-again.exe -p %ld -e %ld'
  fill_key Auto 1 Debugger "$WINEDBG_LINE" Alpha "$ALPHA_LINE" || return
  set_dacl "$READ_ONLY_DACL" || { restore_dacl; return 1; }
  if start "read-only key" "$vantrel"; then
    dialog
    check "read-only key: the list shows the key's values" "$(expected_rows)" "$(rows)"
    refused_set "read-only key" Alpha "$(told IDS_SET_NOT_OPENED "$KEY_PATH" $ERROR_ACCESS_DENIED)" "$(sz 1)"
    finish "read-only key" Escape
  fi
  restore_dacl

  fill_key Debugger "$WINEDBG_LINE" Alpha "$ALPHA_LINE" || return
  set_value Auto REG_DWORD 1 || return
  set_value Binary REG_BINARY 0102 || return
  if start "marker row" "$vantrel"; then
    dialog
    check "marker row: Auto REG_DWORD 1 leaves the box clear" 0 "$(field checked)"
    refused_set "marker row" Binary "$(told IDS_SET_ROW_UNREADABLE Binary)" "$(dword 0)"
    finish "marker row" Escape
  fi

  fill_key Auto 1 Alpha "$ALPHA_LINE" || return
  set_value Debugger REG_BINARY 0102 || return
  if start "unreadable Debugger" "$vantrel"; then
    refused_set "unreadable Debugger" Alpha "$(told IDS_SET_ACTIVE_UNKNOWN)" "$(sz 0)"
    finish "unreadable Debugger" Escape
  fi

  fill_key Debugger "$WINEDBG_LINE" Alpha "$ALPHA_LINE" || return
  set_value Auto REG_DWORD 0 || return
  if start "Debugger changed" "$vantrel"; then
    dialog
    check "Debugger changed: Auto REG_DWORD 0 checks the box" 1 "$(field checked)"
    reg_sz Debugger "$changed_line" || { end_now "$PID"; return 1; }
    refused_set "Debugger changed" Alpha "$(told IDS_SET_DEBUGGER_CHANGED)" "$(dword 1)"
    dialog
    check "Debugger changed: the list shows the key as it is now" "$(expected_rows)" "$(rows)"
    screen_check "Debugger changed, the box closed"
    select_row Alpha
    press_set "Debugger changed, Alt+S again" alt+s
    check_value "Debugger changed, Alt+S again" Debugger "$(sz "$ALPHA_LINE")"
    check_value "Debugger changed, Alt+S again" "Previous debugger" "$(sz "$changed_line")"
    check_no_box "Debugger changed, Alt+S again"
    # The row that the list shows as active is so no more: its Set reads the
    # key first, and does not pass for one with nothing to do.
    reg_sz Debugger "$changed_again" || { end_now "$PID"; return 1; }
    select_row Debugger "$ALPHA_LINE"
    keys alt+s
    check_box "Debugger changed, its own row selected, Alt+S" "$(told IDS_SET_DEBUGGER_CHANGED)"
    dialog
    check "Debugger changed, its own row selected, Alt+S: the list shows the key as it is now" \
      "$(expected_rows)" "$(rows)"
    check_value "Debugger changed, its own row selected, Alt+S" Debugger "$(sz "$changed_again")"
    check_value "Debugger changed, its own row selected, Alt+S" "Previous debugger" "$(sz "$changed_line")"
    finish "Debugger changed" Escape
  fi
}

# A debugger's installer writes "Auto" while the dialog is open. Set reads it
# again before it writes it: the installer's value stays, the box says so,
# and the list and the check box show it; the debugger is set all the same.
# A change of the box by the user is written, in the type "Auto" has then.
scenario_auto_changed_by_another_program() {
  echo "== \"Auto\" written by another program while the dialog is open: Set leaves it and says so"
  fill_key Auto 0 Debugger "$WINEDBG_LINE" Alpha "$ALPHA_LINE" || return
  start "Auto changed" "$vantrel" || return
  dialog
  check "Auto changed: \"0\" checks the box" 1 "$(field checked)"
  reg_sz Auto 1 || { end_now "$PID"; return 1; }
  select_row Alpha
  keys alt+s
  check_box "Auto changed, Alt+S" "$(told IDS_SET_AUTO_CHANGED)"
  check_value "Auto changed, Alt+S" Auto "$(sz 1)"
  check_value "Auto changed, Alt+S" Debugger "$(sz "$ALPHA_LINE")"
  check_value "Auto changed, Alt+S" "Previous debugger" "$(sz "$WINEDBG_LINE")"
  dialog
  check "Auto changed, Alt+S: the box shows the \"1\" of the other program" 0 "$(field checked)"
  check "Auto changed, Alt+S: the list shows the key as it is now" "$(expected_rows)" "$(rows)"
  # Now a number; the user checks the box, on the row already active.
  set_value Auto REG_DWORD 1 || { end_now "$PID"; return 1; }
  select_row Alpha
  keys Tab Tab Tab space
  dialog_until '[ "$(field checked)" == 1 ]'
  press_set "Auto a number, box checked, Alt+S" alt+s
  check_no_box "Auto a number, box checked, Alt+S"
  check_value "Auto a number, box checked, Alt+S" Auto "$(dword 0)"
  check_value "Auto a number, box checked, Alt+S" Debugger "$(sz "$ALPHA_LINE")"
  finish "Auto changed" Escape
}

# A key that nobody may read is told before the dialog shows, not shown as
# an empty list; Set then tells that it cannot open it.
scenario_unreadable_key_told_at_start() {
  echo "== A key nobody may read: a message box before the dialog shows, and one at Set"
  local before
  fill_key Auto 1 Debugger "$WINEDBG_LINE" Alpha "$ALPHA_LINE" || return
  before=$(listing)
  set_dacl "$NO_ACCESS_DACL" || { restore_dacl; return 1; }
  if start_behind_box "no access" "$vantrel"; then
    check_box "no access, at start" "$(told IDS_LIST_NOT_READ "$KEY_PATH" $ERROR_ACCESS_DENIED)" "not shown"
    focus_dialog
    dialog
    check "no access: the list holds no row" "rows: 0" "$(grep '^rows: ' "$work/dialog.txt")"
    keys alt+s
    check_box "no access, Alt+S" "$(told IDS_SET_NOT_OPENED "$KEY_PATH" $ERROR_ACCESS_DENIED)"
    finish "no access" Escape
  fi
  restore_dacl
  check "no access: nothing written" "$before" "$(listing)"
}

preflight "$wine" "$vantrel" "$recorder" "$crasher" "$resource_tool" "$probe" || exit 1
save_key aedebug || exit 1
save_dacl || exit 1
trap 'status=$?; end_programs; restore_dacl; restore_key aedebug; summary e2e "$status"' EXIT
trap 'exit 1' INT TERM
# The key's path as the program names it in its messages.
KEY_PATH=$(winerun "$probe" string "$(winpath "$vantrel")" IDS_AEDEBUG_KEY) || exit 1

if [ "$part" != 2 ]; then
  if scenario_set_makes_selected_row_active; then
    scenario_crash_starts_active_debugger
    scenario_enter_restores_previous
  fi
  scenario_check_box_writes_auto
  scenario_arguments_change_nothing
  scenario_f1_help
  scenario_no_active_debugger
  scenario_listing_stops_before_debugger
  scenario_check_box_decides_what_a_crash_does
  scenario_auto_changed_by_another_program
fi
if [ "$part" != 1 ]; then
  scenario_expandable_debugger_restored
  scenario_rows_differing_in_case
  scenario_set_tells_what_it_could_not_do
  scenario_unreadable_key_told_at_start
  scenario_without_template_ends_at_once
  scenario_screen_shows_key
fi
ran_to_end=yes
