#!/usr/bin/env bash
# Runs a command as a Wayland client of a compositor of its own: tools/weston.sh [--scale=N]
# [--protocol] COMMAND... Weston's headless backend gives one 1280x1024 output of scale N (1 by
# default), with its socket in a fresh runtime folder (mode 0700). The command runs once weston
# answers, with WAYLAND_DISPLAY, that XDG_RUNTIME_DIR, GDK_BACKEND=wayland and no DISPLAY, so that
# GTK cannot fall back to X11; TARVANE_WESTON_LOG names weston's log, which with --protocol holds
# every request and event too. Weston, its own clients and the folder go when the command ends,
# however it ends; the command's exit status is the script's.
set -euo pipefail

scale=1
log_scopes=log
while [ $# -gt 0 ]; do
  case $1 in
    --scale=*) scale=${1#--scale=} ;;
    --protocol) log_scopes=log,proto ;;
    --) shift; break ;;
    -*) echo "tools/weston.sh: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
  shift
done
[ $# -gt 0 ] || { echo "usage: tools/weston.sh [--scale=N] [--protocol] COMMAND..." >&2; exit 2; }
[[ $scale =~ ^[1-9]$ ]] || { echo "tools/weston.sh: the scale is a whole number, 1 to 9" >&2; exit 2; }

runtime=$(mktemp -d /tmp/tarvane-weston.XXXXXX)
chmod 0700 "$runtime"
socket=wayland-0
weston_pid=
command_pid=

stop() {
  if [ -n "$command_pid" ]; then
    kill "$command_pid" 2>/dev/null || true
    wait "$command_pid" 2>/dev/null || true
  fi
  if [ -n "$weston_pid" ]; then
    # Weston's own clients (the desktop shell's panel, the on-screen keyboard) end when it does;
    # any that outlive it are ended by their ids.
    local clients
    clients=$(cat "/proc/$weston_pid/task/$weston_pid/children" 2>/dev/null || true)
    kill "$weston_pid" 2>/dev/null || true
    wait "$weston_pid" 2>/dev/null || true
    for pid in $clients; do
      kill "$pid" 2>/dev/null || true
    done
  fi
  rm -rf "$runtime"
}
trap stop EXIT
# A signal ends the script through its EXIT trap.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# No idle time: an idle output stops repainting, and a window on it gets no more frames. Should
# this script be killed outright (no trap runs), weston and the command still end: each is sent
# TERM when its parent goes.
debug=()
[ "$log_scopes" = log ] || debug=(--debug)
XDG_RUNTIME_DIR=$runtime setpriv --pdeathsig TERM weston --backend=headless-backend.so --socket="$socket" \
  --width=1280 --height=1024 --scale="$scale" --idle-time=0 --no-config "${debug[@]}" \
  --logger-scopes="$log_scopes" --log="$runtime/weston.log" </dev/null >"$runtime/weston.out" 2>&1 &
weston_pid=$!

# Ready when a client's round trip is answered (weston-info), which also tells the output's scale.
# Weston answers within milliseconds; the limit only says when to give up on it.
deadline=$((SECONDS + 60))
until [ -S "$runtime/$socket" ] &&
  XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=$socket timeout 30 weston-info >"$runtime/info" 2>/dev/null; do
  if ! kill -0 "$weston_pid" 2>/dev/null || ((SECONDS > deadline)); then
    echo "tools/weston.sh: weston did not start:" >&2
    cat "$runtime/weston.out" "$runtime/weston.log" >&2 2>/dev/null || true
    exit 1
  fi
  sleep 0.05
done
grep -q "scale: $scale," "$runtime/info" || {
  echo "tools/weston.sh: weston's output is not at scale $scale:" >&2
  cat "$runtime/info" >&2
  exit 1
}

env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" GDK_BACKEND=wayland \
  TARVANE_WESTON_LOG="$runtime/weston.log" setpriv --pdeathsig TERM -- "$@" &
command_pid=$!
status=0
wait "$command_pid" || status=$?
command_pid=
exit "$status"
