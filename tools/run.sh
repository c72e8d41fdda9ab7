#!/usr/bin/env bash
# Builds the native Linux program and starts it on your display; `tools/run.sh wine` builds the
# Windows program instead and starts it under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "tools/run.sh: no DISPLAY to show the window on" >&2
  exit 1
fi
if [ "${1:-}" = wine ]; then
  cmake --preset windows
  cmake --build --preset windows -j"$(nproc)" --target Tarvane
  exec tools/wine-run build/windows/app/Tarvane.exe
fi
# The optimised build without sanitizers; the program alone.
cmake --preset linux-bench
cmake --build --preset linux-bench -j"$(nproc)" --target tarvane
exec build/linux-bench/app/tarvane
