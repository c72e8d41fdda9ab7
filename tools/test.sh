#!/usr/bin/env bash
# Builds everything and runs every test: the native core, unit, platform, fuzz-regression and GTK
# window tests (with AddressSanitizer and UndefinedBehaviorSanitizer; the window tests on X11 and on
# Wayland), every fuzz target for a bounded time, then the Windows program and its tests under Wine,
# all on displays of their own.
# Builds the benchmarks too, without running them, and the Debian package, which it checks.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

jobs=$(nproc)

# One display for the GTK window tests and the Wine tests; GTK talks X11 to it. The window tests'
# Wayland runs (wayland_*) each start and stop a headless weston of their own (tools/weston.sh).
if [ -z "${DISPLAY:-}" ] || [ "${TARVANE_OWN_DISPLAY:-1}" = 1 ]; then
  source tools/xvfb.sh
fi
export GDK_BACKEND=x11

cmake --preset linux
cmake --build --preset linux -j"$jobs"
ctest --preset linux -j"$jobs"

# Every fuzz target for a bounded time from its corpus (TARVANE_FUZZ_SECONDS, 30 by default).
bash tools/fuzz.sh

cmake --preset linux-bench
cmake --build --preset linux-bench -j"$jobs"

# The Debian package from that optimised build: its control data, lintian, the installed desktop
# entry and AppStream metadata, and the installed program's window on the display.
bash tools/package-test.sh
# The install into a prefix after a build of the program alone, as the run command builds it.
bash tools/install-test.sh

cmake --preset windows
cmake --build --preset windows -j"$jobs"

# A fresh Wine prefix and display for this run alone.
WINEPREFIX=$(mktemp -d /tmp/tarvane-wine.XXXXXX)
export WINEPREFIX
cleanup() { WINEPREFIX="$WINEPREFIX" wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"; }
trap 'cleanup; kill "${tarvane_xvfb_pid:-}" 2>/dev/null || true' EXIT
WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml=" wineboot -i >/dev/null 2>&1
WINEPREFIX="$WINEPREFIX" wineserver -w

ctest --preset windows -j4
