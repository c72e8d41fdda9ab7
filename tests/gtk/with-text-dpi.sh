#!/usr/bin/env bash
# Runs a command on a display of its own whose text resolution is DPI, set as a desktop's text
# scaling sets it (the Xft.dpi resource, read by GTK when it opens the display): with-text-dpi.sh
# DPI COMMAND... The command sees the resolution in TARVANE_TEST_DPI. The display is stopped when
# this script ends, however it ends.
set -euo pipefail
dpi=$1
shift
source "$(dirname "${BASH_SOURCE[0]}")/../../tools/xvfb-start.sh"
# Without -noreset the server would drop the resource when xrdb, its only client, leaves.
tarvane_start_xvfb 1920x1440x24 -noreset
printf 'Xft.dpi: %s\n' "$dpi" | xrdb -merge
export TARVANE_TEST_DPI=$dpi GDK_BACKEND=x11
"$@"
