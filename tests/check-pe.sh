#!/usr/bin/env bash
# Checks a built Vantrel.exe without running it: the machine it is for, the
# GUI subsystem, and that it needs no DLL beyond the system's own.
# Usage: check-pe.sh OBJDUMP EXE pei-i386|pei-x86-64
set -u
objdump=$1 exe=$2 format=$3
report=$("$objdump" -p "$exe") || { echo "cannot read $exe"; exit 1; }
failed=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failed=1; fi; }

check "file format $format" 'grep -q "file format $format\$" <<<"$report"'
check "Windows GUI subsystem" 'grep -Eq "^Subsystem[[:space:]]+00000002" <<<"$report"'
allowed='^(kernel32|user32|gdi32|advapi32|comctl32|msvcrt)\.dll$'
dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$report" | tr 'A-Z' 'a-z')
echo "imports: $(echo $dlls)"
check "some DLL is imported" '[ -n "$dlls" ]'
for dll in $dlls; do
  check "$dll is a system DLL" 'grep -Eq "$allowed" <<<"$dll"'
done
# The resources are in the file: a manifest asking for administrator rights.
check "manifest requires administrator" 'grep -aq "requireAdministrator" "$exe"'
exit $failed
