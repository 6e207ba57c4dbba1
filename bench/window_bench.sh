#!/usr/bin/env bash
# Main-window benchmark (not a test), all figures from the same run:
#  1. adding 500 generated files to the list, from the queue to the last row, against the
#     `mediainfo` program run once per file (goal: at most 0.5x);
#  2. start-up, from the process start to the window shown on an X display, and the
#     resident memory when idle (goals: at most 0.5 s and 60 MB).
# Usage: bench/window_bench.sh [BUILD_DIR]   (default build/release)
# Environment: WINDOW_BENCH_FILES (default 500), WINDOW_BENCH_STARTS (default 5; the median counts).
set -euo pipefail
build="${1:-build/release}"
count="${WINDOW_BENCH_FILES:-500}"
starts="${WINDOW_BENCH_STARTS:-5}"
die() { echo "window_bench: $*" >&2; exit 2; }
[[ -x "$build/bench/add_files_harness" && -x "$build/app/clipforge" ]] ||
    die "build the clipforge and add_files_harness targets in $build first"
for tool in ffmpeg mediainfo Xvfb xdotool; do command -v "$tool" >/dev/null || die "$tool is missing"; done
build="$(cd -- "$build" && pwd)"

work="$(mktemp -d "${TMPDIR:-/tmp}/window-bench.XXXXXX")"
xvfb=""
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf -- "$work"' EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"

echo "making $count media files ..."
ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i testsrc=size=320x240:rate=15:duration=2 \
    -f lavfi -i sine=duration=2 -c:v mpeg4 -c:a aac -shortest "$work/seed.mp4"
files=()
for ((i = 0; i < count; i++)); do
    cp "$work/seed.mp4" "$work/clip $i.mp4"
    files+=("$work/clip $i.mp4")
done

ms() { echo $(( $(date +%s%N) / 1000000 )); }
start=$(ms)
for f in "${files[@]}"; do mediainfo "$f" >/dev/null; done
reference=$(( $(ms) - start ))
window=$("$build/bench/add_files_harness" "${files[@]}" 2>/dev/null | sed -n 's/^\([0-9]*\) ms for .*/\1/p')
[ -n "$window" ] || die "the harness did not report"
echo "add $count files: window $window ms, mediainfo per file $reference ms, ratio $(awk "BEGIN{printf \"%.2f\", $window/$reference}") (goal <= 0.5)"

# Start-up on a private X display.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
read -r -t 30 number <"$work/display" || die "Xvfb did not start"
export DISPLAY=":$number" QT_QPA_PLATFORM=xcb
times=()
rss=0
for ((i = 0; i < starts; i++)); do
    begin=$(date +%s%N)
    "$build/app/clipforge" >/dev/null 2>&1 &
    pid=$!
    until xdotool search --onlyvisible --name '^Brevonix Clipforge$' >/dev/null 2>&1; do :; done
    times+=($(( ($(date +%s%N) - begin) / 1000000 )))
    if [ "$i" -eq 0 ]; then
        sleep 2  # idle
        rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
    fi
    kill "$pid"; wait "$pid" 2>/dev/null || true
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (starts + 1) / 2 ))p")
echo "start-up to window shown: median $median ms of ${times[*]} (goal <= 500 ms)"
echo "resident memory when idle: $((rss / 1024)) MB (goal <= 60 MB)"
