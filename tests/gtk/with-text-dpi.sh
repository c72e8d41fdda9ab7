#!/usr/bin/env bash
# Runs a command on a display of its own whose text resolution is DPI, set as a desktop's text
# scaling sets it (the Xft.dpi resource, read by GTK when it opens the display): with-text-dpi.sh
# DPI COMMAND... The command sees the resolution in TARVANE_TEST_DPI.
set -euo pipefail
dpi=$1
shift
fd_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1920x1440x24 -nolisten tcp -noreset 3>"$fd_file" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -f "$fd_file"' EXIT
for _ in $(seq 300); do
  [ -s "$fd_file" ] && break
  sleep 0.1
done
[ -s "$fd_file" ] || { echo "with-text-dpi.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$fd_file")"
# Without -noreset the server would drop the resource when xrdb, its only client, leaves.
printf 'Xft.dpi: %s\n' "$dpi" | xrdb -merge
export TARVANE_TEST_DPI=$dpi GDK_BACKEND=x11
"$@"
