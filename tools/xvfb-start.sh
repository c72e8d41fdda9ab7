#!/usr/bin/env bash
# Source this for tarvane_start_xvfb SCREEN [SERVER-OPTION...]: starts an Xvfb of its own on a
# free display (-displayfd) with the screen WIDTHxHEIGHTxDEPTH and the options given, waits until
# it takes clients, and exports DISPLAY; the server's process is tarvane_xvfb_pid. The server stops
# when the shell exits, by whatever way: the shell's EXIT trap, which this replaces, stops it, and
# is set before the wait, so that a server that never answered is stopped too.
tarvane_start_xvfb() {
  local screen=$1
  shift
  tarvane_xvfb_fd=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp "$@" 3>"$tarvane_xvfb_fd" >/dev/null 2>&1 &
  tarvane_xvfb_pid=$!
  trap 'kill "$tarvane_xvfb_pid" 2>/dev/null || true; rm -f "$tarvane_xvfb_fd"' EXIT
  local _
  for _ in $(seq 300); do
    [ -s "$tarvane_xvfb_fd" ] && break
    sleep 0.1
  done
  [ -s "$tarvane_xvfb_fd" ] || { echo "$(basename "$0"): Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$tarvane_xvfb_fd")"
  rm -f "$tarvane_xvfb_fd"
}
