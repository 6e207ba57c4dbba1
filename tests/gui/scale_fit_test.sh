#!/usr/bin/env bash
# At 2x on a 1280x720 screen the main window's smallest size does not fit: the program
# falls back to a smaller scale, above 1x, at which the whole window, frame included, is
# on the screen (so Convert and the output path are too).
# Usage: scale_fit_test.sh CLIPFORGE
set -euo pipefail
clipforge=$(readlink -f "$1")
title='^Brevonix Clipforge$'
# shellcheck source=x_session.sh
source "$(dirname "$0")/x_session.sh"

export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
x_screen=1280x720x24 start_x_session

QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 "$clipforge" >/dev/null 2>&1 &
pids+=($!)
wait_for window_shown || fail "the window did not appear"
wid=$(find_window)
# The client area and the frame around it, in screen pixels.
read -r x y w h < <(xwininfo -id "$wid" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
    /^  Width/{w=$NF} /^  Height/{h=$NF} END{print x, y, w, h}')
read -r left right top bottom < <(xprop -id "$wid" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
echo "client ${w}x${h} at ${x},${y}; frame $left $right $top $bottom"
# The smallest size at 1x is 716x439: a step above 1x, not the 2x asked for.
[ "$w" -gt $((716 * 5 / 4 - 1)) ] && [ "$w" -lt $((716 * 2)) ] || fail "client width $w is not a scale between 1.25x and 2x"
[ $((x - left)) -ge 0 ] && [ $((y - top)) -ge 0 ] || fail "the window's frame starts off the screen"
[ $((x + w + right)) -le 1280 ] && [ $((y + h + bottom)) -le 720 ] || fail "the window ends off the screen"
echo "PASS"
