#!/usr/bin/env bash
# Builds the release of the working tree twice, in two folders, at two
# times, in two time zones and with two umasks, and checks that the zips are
# the same bytes, that the zip holds what it should in its order, that
# SHA256SUMS matches the programs, and that they are the same bytes as the
# programs built by the presets.
# Usage: release-check.sh X86_EXE X64_EXE WORK_DIR
set -uo pipefail
declare -A built=([x86]=$(realpath "$1") [x64]=$(realpath "$2"))
one=$(realpath -m "$3")
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
failed=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failed=1; fi; }

# Folders of different names and depths: a build path written into a program
# or the zip shows as a difference.
other=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-release.XXXXXX")
trap 'rm -rf "$other"' EXIT
release() {
  local work=$1 log=$1.log
  shift
  mkdir -p "$(dirname "$work")"
  if ! "$@" scripts/release --worktree --work "$work" --dist "$work/dist" >"$log" 2>&1; then
    tail -n 30 "$log"
    echo "FAILED: scripts/release --work $work (log: $log)"
    exit 1
  fi
}
release "$one/work"
release "$other/second-release" env TZ=Pacific/Kiritimati bash -c 'umask 077 && exec "$@"' umask077

version=$(sed -n 's/^#define VANTREL_VERSION \([0-9][0-9, ]*[0-9]\) *$/\1/p' res/version.h | tr -d ' ' | tr , .)
name="Vantrel-$version.zip"
zip1="$one/work/dist/$name" zip2="$other/second-release/dist/$name"
check "both releases made $name" '[ -f "$zip1" ] && [ -f "$zip2" ]'
check "the two zips are the same bytes" 'cmp "$zip1" "$zip2"'

unzipped="$one/unzipped"
rm -rf "$unzipped"
listing=$(python3 - "$zip1" "$unzipped" <<'EOF'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    z.extractall(sys.argv[2])
    print(" ".join(z.namelist()))
EOF
)
check "zip listing: x86/Vantrel.exe x64/Vantrel.exe README.txt SHA256SUMS (found: $listing)" \
  '[ "$listing" = "x86/Vantrel.exe x64/Vantrel.exe README.txt SHA256SUMS" ]'
check "SHA256SUMS names x86/Vantrel.exe then x64/Vantrel.exe" \
  '[ "$(cut -d" " -f3- "$unzipped/SHA256SUMS" | tr "\n" " ")" = "x86/Vantrel.exe x64/Vantrel.exe " ]'
check "SHA256SUMS matches the programs" '(cd "$unzipped" && sha256sum --strict -c SHA256SUMS)'
lines=$(wc -l <"$unzipped/README.txt") crlf=$(grep -c $'\r$' "$unzipped/README.txt")
check "README.txt: CR LF line ends ($crlf of $lines lines)" '[ "$lines" -gt 0 ] && [ "$crlf" = "$lines" ]'
check "README.txt: every placeholder filled in" '! grep -q "@[A-Z]*@" "$unzipped/README.txt"'
for arch in x86 x64; do
  check "$arch/Vantrel.exe is ${built[$arch]}" 'cmp "$unzipped/$arch/Vantrel.exe" "${built[$arch]}"'
  for dir in "$root" "$other"; do
    check "$arch/Vantrel.exe does not name $dir" '! grep -aqF "$dir" "$unzipped/$arch/Vantrel.exe"'
  done
done
exit $failed
