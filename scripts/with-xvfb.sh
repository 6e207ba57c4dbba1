#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private Xvfb server that lives as long as the command.
# An existing DISPLAY is not used: tests must not draw on someone's desktop.
# XVFB_SCREEN sets the screen (default 1280x1024x24).
set -euo pipefail

command -v Xvfb >/dev/null || { echo "with-xvfb: Xvfb is not installed (scripts/install-deps.sh)" >&2; exit 1; }

fifo_dir=$(mktemp -d)
trap 'kill "${xvfb_pid:-}" 2>/dev/null || true; wait "${xvfb_pid:-}" 2>/dev/null || true; rm -rf "$fifo_dir"' EXIT
mkfifo "$fifo_dir/display"
Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1280x1024x24}" -nolisten tcp 3>"$fifo_dir/display" >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 30 display_number <"$fifo_dir/display" || { echo "with-xvfb: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display_number"
"$@"
