#!/usr/bin/env bash
# On 64-bit Windows each build manages its own view of the AeDebug key: the
# 32-bit Vantrel the 32-bit view (the Wow6432Node twin), which decides the
# debugger that starts for 32-bit programs, and the 64-bit Vantrel the 64-bit
# view. Each is driven with keys as in e2e.sh, and a real crash of a program
# of the same width shows which debugger Windows starts. Needs both halves of
# Wine: it runs in the emulated machine of scripts/test-x86.
#
# Usage: views.sh WORKDIR WINE32 VANTREL32 RECORDER32 CRASHER32 PROBE32
#                         WINE64 VANTREL64 RECORDER64 CRASHER64 PROBE64
set -u

if [ $# -ne 11 ]; then
  echo "usage: $0 WORKDIR WINE32 VANTREL32 RECORDER32 CRASHER32 PROBE32 WINE64 VANTREL64 RECORDER64 CRASHER64 PROBE64" >&2
  exit 2
fi
work=$(realpath -m "$1")
declare -A build
for bits in 32 64; do
  i=$(( bits == 32 ? 2 : 7 ))
  build[$bits,wine]=${!i}; i=$((i + 1))
  build[$bits,vantrel]=$(realpath -m "${!i}"); i=$((i + 1))
  build[$bits,recorder]=$(realpath -m "${!i}"); i=$((i + 1))
  build[$bits,crasher]=$(realpath -m "${!i}"); i=$((i + 1))
  build[$bits,probe]=$(realpath -m "${!i}")
done
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/session.sh"

# use_view BITS: the programs of that width, and with them the key's view
# that reg, the probe and the crash see.
use_view() {
  wine=${build[$1,wine]} vantrel=${build[$1,vantrel]} recorder=${build[$1,recorder]}
  crasher=${build[$1,crasher]} probe=${build[$1,probe]}
  record="$work/record$1.txt"
  RECORDER_LINE="$(winpath "$recorder") $(winpath "$record") -p %ld -e %ld"
  # Once the run has begun, each width has a probe that serves it.
  [ -z "${MARKER:-}" ] || probe_serve
}

# Both views hold a debugger that the other lacks, and a recorder of their
# own width; false, the run failed, when a view could not be filled.
fill_views() {
  local bits
  for bits in 32 64; do
    use_view $bits
    fill_key Auto 1 Debugger "$WINEDBG_LINE" "Only $bits-bit" "$ALPHA_LINE" Recorder "$RECORDER_LINE" || return
  done
}

# scenario_view BITS OTHER: the BITS-bit Vantrel lists its own view only and
# sets it; the OTHER view stays as it was; a BITS-bit crash starts the debugger set.
scenario_view() {
  local bits=$1 other=$2 other_before
  echo "== The $bits-bit Vantrel manages the $bits-bit view; a $bits-bit crash starts its debugger"
  use_view "$other"
  other_before=$(listing)
  use_view "$bits"
  start "$bits-bit" "$vantrel" || return
  dialog
  check "$bits-bit: rows are the $bits-bit view's values" "$(expected_rows)" "$(rows)"
  select_row Recorder "$RECORDER_LINE"
  press_set "$bits-bit, Alt+S" alt+s
  check_value "$bits-bit, Alt+S" Debugger "$(sz "$RECORDER_LINE")"
  check_value "$bits-bit, Alt+S" "Previous debugger" "$(sz "$WINEDBG_LINE")"
  finish "$bits-bit" Escape
  use_view "$other"
  check "$bits-bit, Alt+S: the $other-bit view is as it was" "$other_before" "$(listing)"
  use_view "$bits"
  check_crash_starts_recorder "$bits-bit crash"
}

use_view 32
preflight "${build[@]}" || exit 1
for bits in 32 64; do
  use_view $bits
  save_key "view$bits" || exit 1
done
trap 'status=$?; end_programs; for bits in 32 64; do use_view $bits; restore_key "view$bits"; done; summary views "$status"' EXIT
trap 'exit 1' INT TERM

if fill_views; then
  scenario_view 32 64
  scenario_view 64 32
fi
ran_to_end=yes
