#!/usr/bin/env bash
# The progress window (driven offscreen by bench/ConvertHarness.cpp, timed from its opening
# to the closing question) against a peer, on the same batch of generated clips, in
# interleaved pairs (rounds alternate which goes first):
#   MODE=cli   (default) the window at JOBS files at once against the whole clipforge-cli
#              process with --jobs JOBS; the window starts each file as soon as an engine
#              has ended, so the ratio should stay near 1
#   MODE=jobs  the window at JOBS=2 against the window one file at a time
#   MODE=memory  one window process running BATCHES batches of CLIPS files: the resident
#              memory after the first and after the last
# CLIPS (20), SECONDS_EACH (1), JOBS (1), ROUNDS (2), PRESET (0), BATCHES (5) set the batch.
# Usage: bench/window_batch_bench.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath -m -- "${1:-build/release}")
preset=${PRESET:-0}
rounds=${ROUNDS:-2}
clips=${CLIPS:-20}
seconds=${SECONDS_EACH:-1}
jobs=${JOBS:-1}
mode=${MODE:-cli}
. bench/common.sh
bench_need "$build" bench/convert_harness cli/clipforge-cli engine/cfengine
bench_home window-bench "$build/engine/cfengine"
mkdir -p "$work/clips"
ff -f lavfi -i "testsrc=size=320x240:rate=25:duration=$seconds" \
    -f lavfi -i "sine=duration=$seconds" -ac 2 -pix_fmt yuv420p "$work/clips/clip.mp4"
files=()
for i in $(seq -w 1 "$clips"); do
    cp "$work/clips/clip.mp4" "$work/clips/clip$i.mp4"
    files+=("$work/clips/clip$i.mp4")
done
rm "$work/clips/clip.mp4"

calc() { awk "BEGIN { printf \"%.3f\", $1 }"; }
run_window() {  # N: files at once
    rm -rf "$work/out" && mkdir "$work/out"
    CLIPFORGE_HARNESS_JOBS=$1 "$build/bench/convert_harness" "$preset" "$work/out" "${files[@]}" 2>/dev/null
}
run_cli() {
    rm -rf "$work/out" && mkdir "$work/out"
    local start=$(date +%s.%N)
    "$build/cli/clipforge-cli" --preset "$preset" --jobs "$jobs" --output "$work/out" "${files[@]}" 2>/dev/null
    calc "$(date +%s.%N) - $start"
}

if [ "$mode" = memory ]; then
    batches=${BATCHES:-5}
    rm -rf "$work/out" && mkdir "$work/out"
    CLIPFORGE_HARNESS_JOBS=$jobs CLIPFORGE_HARNESS_BATCHES=$batches \
        "$build/bench/convert_harness" "$preset" "$work/out" "${files[@]}" 2>"$work/memory" >/dev/null
    grep '^batch ' "$work/memory" >"$work/batches" || { cat "$work/memory" >&2; exit 1; }
    cat "$work/batches"
    first=$(sed -n '1s/.*, \([0-9]*\) KB/\1/p' "$work/batches")
    last=$(sed -n '$s/.*, \([0-9]*\) KB/\1/p' "$work/batches")
    printf 'resident memory after batch 1: %d KB, after batch %d: %d KB, growth %d KB\n' \
        "$first" "$batches" "$last" "$((last - first))"
    exit 0
fi

case "$mode" in
cli) name_a="window (jobs $jobs)"; name_b="clipforge-cli --jobs $jobs"
     run_a() { run_window "$jobs"; }; run_b() { run_cli; } ;;
jobs) name_a="window (jobs 2)"; name_b="window (jobs 1)"
      run_a() { run_window 2; }; run_b() { run_window 1; } ;;
*) echo "MODE is cli, jobs or memory" >&2; exit 2 ;;
esac
total_a=0
total_b=0
for round in $(seq 1 "$rounds"); do
    if [ $((round % 2)) -eq 1 ]; then a=$(run_a); b=$(run_b); else b=$(run_b); a=$(run_a); fi
    printf 'round %d: %s %.3f s, %s %.3f s, ratio %.2f\n' "$round" "$name_a" "$a" "$name_b" "$b" "$(calc "$a / $b")"
    total_a=$(calc "$total_a + $a")
    total_b=$(calc "$total_b + $b")
done
printf 'ratio %s / %s: %.2f\n' "$name_a" "$name_b" "$(calc "$total_a / $total_b")"
