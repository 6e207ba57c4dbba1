#!/usr/bin/env bash
# One copy per user, on a real X server with a window manager: a second start brings the
# first window back from minimised and to the front, and ends at once without a window.
# Without X11 the lock alone decides. Usage: single_instance_test.sh CLIPFORGE
set -euo pipefail
clipforge=$1
title='^Brevonix Clipforge$'
work=$(mktemp -d)
pids=()
cleanup() {
    local status=$?
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# Polls a condition (a command, run anew each time) for up to 40 seconds.
wait_for() {
    local i
    for i in $(seq 400); do "$@" && return 0; sleep 0.1; done
    return 1
}

export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"

# A private X server and window manager.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
pids+=($!)
read -r -t 30 number <"$work/display" || fail "Xvfb did not start"
export DISPLAY=":$number"
openbox >/dev/null 2>&1 &
pids+=($!)
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
# The first start on a new machine may build font caches first: give it longer.
wait_for wm_ready || wait_for wm_ready || wait_for wm_ready || fail "no window manager"

QT_QPA_PLATFORM=xcb "$clipforge" >/dev/null 2>&1 &
first=$!
pids+=($first)
find_window() { xdotool search --onlyvisible --name "$title" 2>/dev/null | head -n 1; }
window_shown() { [ -n "$(find_window)" ]; }
wait_for window_shown || fail "the first window did not appear"
wid=$(find_window)
state() { xprop -id "$wid" WM_STATE 2>/dev/null | sed -n 's/.*window state: //p'; }
in_state() { [ "$(state)" = "$1" ]; }
is_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$wid" ]; }

xdotool windowminimize "$wid"
wait_for in_state Iconic || fail "the window did not minimise (state $(state))"

status=0
timeout 20 env QT_QPA_PLATFORM=xcb "$clipforge" >/dev/null 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "the second start exited with $status"
wait_for in_state Normal || fail "the first window was not restored (state $(state))"
wait_for is_active || fail "the first window is not active"
stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g')
[ "$(printf '%d' "${stacking##* }")" -eq "$wid" ] || fail "the first window is not on top"
[ "$(xdotool search --onlyvisible --name "$title" | wc -l)" -eq 1 ] || fail "the second start showed a window"
kill -0 "$first" || fail "the first copy ended"
kill "$first"; wait "$first" 2>/dev/null || true

# Without X11 (here the offscreen platform), the lock alone: the second start ends at once.
QT_QPA_PLATFORM=offscreen "$clipforge" >/dev/null 2>&1 &
pids+=($!)
offscreen=$!
lock_held() { ! flock -n "$XDG_RUNTIME_DIR/Brevonix Clipforge Mutex.lock" true; }
wait_for lock_held || fail "the offscreen copy did not take the lock"
status=0
timeout 20 env QT_QPA_PLATFORM=offscreen "$clipforge" >/dev/null 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "the second offscreen start exited with $status"
kill -0 "$offscreen" || fail "the first offscreen copy ended"
echo "single instance: ok"
