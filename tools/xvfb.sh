#!/usr/bin/env bash
# Source this: starts an Xvfb of its own, exports DISPLAY, and stops it when the shell exits.
tarvane_xvfb_fd=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tarvane_xvfb_fd" >/dev/null 2>&1 &
tarvane_xvfb_pid=$!
for _ in $(seq 300); do
  [ -s "$tarvane_xvfb_fd" ] && break
  sleep 0.1
done
[ -s "$tarvane_xvfb_fd" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$tarvane_xvfb_fd")"
rm -f "$tarvane_xvfb_fd"
trap 'kill "$tarvane_xvfb_pid" 2>/dev/null || true' EXIT
