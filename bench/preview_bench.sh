#!/usr/bin/env bash
# Preview playback cost: 20 seconds of a 1920x1080 clip with sound played through
# CDXGraph into a 248x186 VideoArea (preview_harness, offscreen), against gst-launch-1.0
# playing the same clip through playbin into an appsink of the same size, in the same run.
# Prints the CPU time (user + system) of each and the ratio. Goal: at most 1.3x.
#   bench/preview_bench.sh [BUILD_DIR]      (default build/bench; RUNS=n repeats each, default 2)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
runs=${RUNS:-2}
seconds=20

command -v gst-launch-1.0 >/dev/null || { echo "gst-launch-1.0 is missing (scripts/install-deps.sh)" >&2; exit 1; }
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target preview_harness >/dev/null
harness=$(find "$build" -name preview_harness -type f -perm -u+x | head -n 1)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
clip="$work/clip 1080p.mp4"
echo "making a ${seconds}-second 1920x1080 clip..." >&2
ffmpeg -hide_banner -loglevel error -nostdin -y \
  -f lavfi -i "testsrc2=size=1920x1080:rate=25:duration=$seconds" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -ac 2 "$clip"
uri="file://$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1]))' "$clip")"

# CPU seconds (user + system) of a command; its standard output goes to $work/out.
cpu() {
  local TIMEFORMAT='%U %S'
  { time "$@" >"$work/out" 2>/dev/null; } 2>&1 | awk '{ printf "%.2f", $1 + $2 }'
}

program_total=0
reference_total=0
for run in $(seq "$runs"); do
  p=$(cpu env QT_QPA_PLATFORM=offscreen "$harness" "$clip" $((seconds + 5)))
  echo "run $run: preview_harness $(cat "$work/out")"
  r=$(cpu gst-launch-1.0 -q playbin uri="$uri" audio-sink=autoaudiosink \
        video-sink="videoconvertscale add-borders=true ! capsfilter caps=video/x-raw,format=BGRx,width=248,height=186,pixel-aspect-ratio=1/1 ! appsink sync=true max-buffers=1 drop=true qos=true enable-last-sample=false wait-on-eos=false")
  echo "run $run: preview ${p}s CPU, gst-launch ${r}s CPU"
  program_total=$(awk -v a="$program_total" -v b="$p" 'BEGIN { print a + b }')
  reference_total=$(awk -v a="$reference_total" -v b="$r" 'BEGIN { print a + b }')
done
awk -v p="$program_total" -v r="$reference_total" -v n="$runs" 'BEGIN {
  printf "preview %.2fs, gst-launch %.2fs CPU per %d s of 1080p: ratio %.2fx (goal <= 1.3x)\n", p / n, r / n, '"$seconds"', p / r }'
