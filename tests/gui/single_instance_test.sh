#!/usr/bin/env bash
# One copy per user, on a real X server with a window manager: a second start brings the
# first window back from minimised and to the front, hands its files to it, and ends at
# once without a window. When the hand-over socket is gone the second start still raises
# the window. Without X11 the lock and the socket alone decide.
# Usage: single_instance_test.sh CLIPFORGE
set -euo pipefail
clipforge=$(readlink -f "$1")
title='^Brevonix Clipforge$'
# shellcheck source=x_session.sh
source "$(dirname "$0")/x_session.sh"

export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$work/clips"; chmod 700 "$XDG_RUNTIME_DIR"
# The window writes its list here after every load (each path ended by a NUL byte).
export CLIPFORGE_DEBUG_SOURCE_LIST="$work/list"
socket="$XDG_RUNTIME_DIR/Brevonix Clipforge Mutex.socket"
for name in "first clip.mp4" second.mkv; do
    ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc=size=64x48:rate=10:duration=1 \
        -pix_fmt yuv420p "$work/clips/$name"
done
listed() { [ -f "$work/list" ] && [ "$(tr '\0' '\n' <"$work/list")" = "$1" ]; }

start_x_session

QT_QPA_PLATFORM=xcb "$clipforge" >/dev/null 2>&1 &
first=$!
pids+=($first)
wait_for window_shown || fail "the first window did not appear"
wid=$(find_window)
state() { xprop -id "$wid" WM_STATE 2>/dev/null | sed -n 's/.*window state: //p'; }
in_state() { [ "$(state)" = "$1" ]; }
is_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$wid" ]; }

xdotool windowminimize "$wid"
wait_for in_state Iconic || fail "the window did not minimise (state $(state))"

on_top() {
    local stacking
    stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,//g')
    [ "$(printf '%d' "${stacking##* }")" -eq "$wid" ]
}
# A second start (its arguments after the first), from the clips folder: it must end at
# once with status 0, and the first window must be back, active and on top, alone.
second_start() {
    local status=0
    (cd "$work/clips" && timeout 20 env QT_QPA_PLATFORM=xcb "$clipforge" "$@" >"$work/second.log" 2>&1) || status=$?
    [ "$status" -eq 0 ] || fail "the second start exited with $status: $(cat "$work/second.log")"
    wait_for in_state Normal || fail "the first window was not restored (state $(state))"
    wait_for is_active || fail "the first window is not active"
    wait_for on_top || fail "the first window is not on top"
    [ "$(xdotool search --onlyvisible --name "$title" | wc -l)" -eq 1 ] || fail "the second start showed a window"
    kill -0 "$first" || fail "the first copy ended"
}

second_start
[ ! -f "$work/list" ] || fail "a start without files added some: $(tr '\0' ' ' <"$work/list")"

# With files: the running window adds them (named relative to the second start's folder).
xdotool windowminimize "$wid"
wait_for in_state Iconic || fail "the window did not minimise again (state $(state))"
second_start "first clip.mp4" ./second.mkv
wait_for listed "$work/clips/first clip.mp4
$work/clips/second.mkv" || fail "the files were not added: $(tr '\0' ' ' <"$work/list" 2>/dev/null)"

# No socket (removed under the running copy): the window is still raised, the files are
# said to be lost, and the second start ends with 0 all the same.
rm -f "$socket"
xdotool windowminimize "$wid"
wait_for in_state Iconic || fail "the window did not minimise a third time (state $(state))"
second_start second.mkv
grep -q "could not be reached" "$work/second.log" || fail "the lost files were not mentioned"
kill "$first"; wait "$first" 2>/dev/null || true

# Without X11 (here the offscreen platform), the lock and the socket: the second start
# hands its file over and ends at once.
rm -f "$work/list"
QT_QPA_PLATFORM=offscreen "$clipforge" >/dev/null 2>&1 &
pids+=($!)
offscreen=$!
lock_held() { ! flock -n "$XDG_RUNTIME_DIR/Brevonix Clipforge Mutex.lock" true; }
wait_for lock_held || fail "the offscreen copy did not take the lock"
status=0
(cd "$work/clips" && timeout 20 env QT_QPA_PLATFORM=offscreen "$clipforge" second.mkv >/dev/null 2>&1) || status=$?
[ "$status" -eq 0 ] || fail "the second offscreen start exited with $status"
wait_for listed "$work/clips/second.mkv" || fail "the offscreen copy did not add the file"
kill -0 "$offscreen" || fail "the first offscreen copy ended"
echo "single instance: ok"
