#!/usr/bin/env bash
# A batch that survives a crash, on a real X server: the window converts six clips two at
# a time, is killed (SIGKILL) in the middle, and is started again. The next start offers
# the interrupted batch; Continue converts what was left under the same names. Every
# output ends whole, there is no "(1)" copy, and the outputs that were finished before
# the kill are untouched (same inode, same modification time). A saved batch cut short
# on disk is then said and dropped, never half-read.
# Usage: crash_recovery_test.sh CLIPFORGE [SHOTS_FOLDER]
set -euo pipefail
clipforge=$(readlink -f "$1")
shots=${2:-}
title='^Brevonix Clipforge$'
# shellcheck source=x_session.sh
source "$(dirname "$0")/x_session.sh"

export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_STATE_HOME="$work/home/state"
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/config"
out="$work/out"
data="$XDG_DATA_HOME/Brevonix Clipforge"
saved="$XDG_STATE_HOME/Brevonix Clipforge/queue.json"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$work/clips" "$out" "$data"; chmod 700 "$XDG_RUNTIME_DIR"
printf 'savedir=%s\nsnapshotdir=%s\njobs=2\n' "$out" "$work/shots" >"$data/settings.ini"
names=(c1 c2 c3 c4 c5 c6)
# Long enough that the kill finds files both finished and under way.
seconds=40
ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc=size=640x360:rate=25:duration=$seconds \
    -f lavfi -i sine=duration=$seconds -pix_fmt yuv420p -c:v libx264 -preset ultrafast -c:a aac "$work/clips/c1.mkv"
for name in "${names[@]:1}"; do cp "$work/clips/c1.mkv" "$work/clips/$name.mkv"; done
export CLIPFORGE_DEBUG_SOURCE_LIST="$work/list"

start_x_session
# The marker beside each output while it is written (the FNV-1a hash of the output's
# name, as conversion/OutputMarker names it), worked out once.
declare -A marker
for name in "${names[@]}"; do
    marker[$name]=$(python3 -c 'import sys
h=14695981039346656037
for c in sys.argv[1].encode():
    h^=c; h=(h*1099511628211)%(1<<64)
print("%s/.clipforge-%016x.converting"%(sys.argv[2],h))' "$name.mp4" "$out")
done
# The outputs there with no marker left: ended by their engine, and whole.
finished() {
    local name
    for name in "${names[@]}"; do
        [ -s "$out/$name.mp4" ] && [ ! -e "${marker[$name]}" ] && echo "$name"
    done
    return 0
}
# Two finished and some being written, each recorded by its marker as this run's (from
# the engine's first report on; before it, a partial output is not provably ours and is
# left alone): the moment to kill the window.
mid_batch() {
    [ "$(finished | wc -l)" -ge 2 ] || return 1
    local name writing=0
    for name in "${names[@]}"; do
        [ -e "${marker[$name]}" ] || continue
        grep -qs '^file=' "${marker[$name]}" || return 1
        writing=1
    done
    [ "$writing" -eq 1 ]
}
listed_all() { [ -f "$work/list" ] && [ "$(tr '\0' '\n' <"$work/list" | grep -c .)" -eq 6 ]; }
engines_gone() { ! ps -eo args= | grep -F "$out" | grep -qv grep; }
all_whole() { [ "$(finished | wc -l)" -eq 6 ] && [ ! -e "$saved" ]; }
shot() { [ -z "$shots" ] || import -window root "$shots/$1"; }

files=()
for name in "${names[@]}"; do files+=("$work/clips/$name.mkv"); done
QT_QPA_PLATFORM=xcb "$clipforge" "${files[@]}" >"$work/first.log" 2>&1 &
first=$!
pids+=($first)
wait_for window_shown || fail "the window did not appear"
wait_for listed_all || fail "the clips were not listed"
wid=$(find_window)
# Convert: the button's middle, in the window's own coordinates.
xdotool mousemove --window "$wid" 85 405 click 1
wait_for mid_batch || fail "the batch did not get halfway: $(ls -A "$out")"
mapfile -t before < <(finished)
declare -A stamp
for name in "${before[@]}"; do stamp[$name]=$(stat -c '%i %y' "$out/$name.mp4"); done
kill -KILL "$first"
wait "$first" 2>/dev/null || true
wait_for engines_gone || fail "engines outlived the window"
[ -s "$saved" ] || fail "no saved batch after the kill"
[ "${#before[@]}" -lt 6 ] || fail "the batch had ended before the kill"

QT_QPA_PLATFORM=xcb "$clipforge" >"$work/second.log" 2>&1 &
second=$!
pids+=($second)
wait_for window_shown || fail "the second window did not appear"
wid=$(find_window)
still_saved() { [ -e "$saved" ]; }
still_saved || fail "the saved batch went before the choice"
# The saved batch is read off the window's thread; it is offered once the window holds it.
holds_batch() { [ "$(head -n 1 "$saved.lock" 2>/dev/null)" = "$second" ]; }
wait_for holds_batch || fail "the second window did not take the saved batch up"
shot queue-notice.png
xdotool windowactivate --sync "$wid" key --clearmodifiers alt+c
wait_for all_whole || fail "the batch did not end: $(ls -A "$out")"
shot queue-continued.png

for name in "${names[@]}"; do
    file="$out/$name.mp4"
    errors=$(ffmpeg -hide_banner -loglevel error -nostdin -xerror -i "file:$file" -f null - 2>&1) ||
        fail "$name.mp4 does not decode: $errors"
    [ -z "$errors" ] || fail "$name.mp4 decodes with errors: $errors"
    length=$(ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "file:$file")
    python3 -c "import sys; sys.exit(0 if abs(float('$length') - $seconds) < 0.5 else 1)" ||
        fail "$name.mp4 holds $length s of $seconds"
done
if ls "$out" | grep -q '('; then fail "copies were made: $(ls "$out")"; fi
[ "$(ls -A "$out" | wc -l)" -eq 6 ] || fail "more than the six outputs: $(ls -A "$out")"
for name in "${before[@]}"; do
    [ "$(stat -c '%i %y' "$out/$name.mp4")" = "${stamp[$name]}" ] || fail "$name.mp4 was touched after the restart"
done
echo "finished before the kill: ${before[*]}"
kill "$second"; wait "$second" 2>/dev/null || true

# A saved batch cut short: the next start says so and drops it, and lists nothing of it.
mkdir -p "$(dirname "$saved")"
printf '{"format":"clipforge-queue","version":1,"paused":false,"jobCount":1,"jobs":[{"state":"wai' >"$saved"
rm -f "$work/list"
QT_QPA_PLATFORM=xcb "$clipforge" >"$work/third.log" 2>&1 &
third=$!
pids+=($third)
wait_for window_shown || fail "the third window did not appear"
dropped() { [ ! -e "$saved" ]; }
wait_for dropped || fail "the broken saved batch was kept"
shot queue-broken-notice.png
kill "$third"; wait "$third" 2>/dev/null || true
echo "crash recovery: ok"
