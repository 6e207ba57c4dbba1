#!/usr/bin/env bash
# How truthful the progress figures are: for 10 presets by 3 source kinds, the largest
# gap (in percentage points) between the percentage shown once a second and the true
# share of the source done, two ways: from the engine's progress reports (shown now) and
# from the output's size against the length-only estimate (shown before). Driven by
# bench/ProgressGapHarness.cpp through the real engine.
# Usage: bench/progress_gap_bench.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath -m -- "${1:-build/release}")
. bench/common.sh
bench_need "$build" bench/progress_gap_harness engine/cfengine
bench_home gap-bench "$build/engine/cfengine"
mkdir -p "$work/src"
# A busy 720p video, a song, and a noisy clip in another container; long enough that
# each conversion takes some seconds, as the files people convert do.
ff -f lavfi -i "testsrc2=size=1280x720:rate=25:duration=60" -f lavfi -i "sine=frequency=440:duration=60" \
   -c:v libx264 -preset veryfast -c:a aac -pix_fmt yuv420p "$work/src/video.mp4"
ff -f lavfi -i "sine=frequency=330:duration=600" -c:a libmp3lame -b:a 192k "$work/src/song.mp3"
ff -f lavfi -i "mandelbrot=size=640x480:rate=25" -f lavfi -i "anoisesrc=duration=60:amplitude=0.1" -t 60 \
   -c:v mpeg4 -q:v 4 -c:a libmp3lame "$work/src/clip.avi"

presets=(0 13 17 23 50 57 61 73 82 92)
worst_now=0
worst_size=0
printf 'preset\tsource\tgap now\tgap by size\tsamples\n'
for preset in "${presets[@]}"; do
    for src in video.mp4 song.mp3 clip.avi; do
        rm -rf "$work/out" && mkdir "$work/out"
        if line=$("$build/bench/progress_gap_harness" "$preset" "$work/out" "$work/src/$src" 2>/dev/null); then
            IFS=$'\t' read -r now size samples <<<"$line"
            printf '%s\t%s\t%s\t%s\t%s\n' "$preset" "$src" "$now" "$size" "$samples"
            worst_now=$(awk -v a="$worst_now" -v b="$now" 'BEGIN { print (b > a ? b : a) }')
            worst_size=$(awk -v a="$worst_size" -v b="$size" 'BEGIN { print (b > a ? b : a) }')
        else
            printf '%s\t%s\tconversion failed\n' "$preset" "$src"
        fi
    done
done
printf 'largest gap: %s points now, %s points by size (goal: at most 5)\n' "$worst_now" "$worst_size"
