#!/usr/bin/env bash
# Takes a picture of the running dialog, with its caption, on the current X
# display: the program runs inside Wine's virtual desktop, which draws window
# frames even without a window manager, then quits with Esc.
# Usage: screenshot.sh OUTPUT.png [arguments for Vantrel.exe]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
out=$1; shift
exe="$VANTREL_ROOT/build/x64/Vantrel.exe"

"$WINE64_LOADER" explorer /desktop=shot,640x400 "$exe" "$@" </dev/null >/dev/null 2>&1 &
pid=$!
desk=$(timeout 60 xdotool search --sync --onlyvisible --name '^shot - Wine desktop$' | head -n 1)
# The dialog is drawn inside the desktop window, not as an X window of its own;
# give it time to be shown and painted.
sleep 4
import -window root -crop 640x400+0+0 +repage "$out"
xdotool mousemove --window "$desk" 320 200 windowfocus "$desk" key Escape || true
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$pid" 2>/dev/null && wineserver -k
wait "$pid" 2>/dev/null || true
echo "screenshot: $out"
