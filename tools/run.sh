#!/usr/bin/env bash
# Builds the Windows program and starts it under Wine on your display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake --preset windows
cmake --build --preset windows -j"$(nproc)" --target Tarvane
if [ -z "${DISPLAY:-}" ]; then
  echo "tools/run.sh: no DISPLAY to show the window on" >&2
  exit 1
fi
exec tools/wine-run build/windows/app/Tarvane.exe
