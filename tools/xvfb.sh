#!/usr/bin/env bash
# Source this: starts an Xvfb of its own (tools/xvfb-start.sh), exports DISPLAY, and stops it when
# the shell exits.
source "$(dirname "${BASH_SOURCE[0]}")/xvfb-start.sh"
tarvane_start_xvfb 1280x1024x24
