#!/usr/bin/env bash
# The progress window against clipforge-cli: the same batch of 20 one-second clips with
# one preset, through the window (driven offscreen by bench/ConvertHarness.cpp) and through
# clipforge-cli, in the same run; rounds alternate which goes first. The window starts each
# file as soon as the engine of the one before has ended, so the ratio should stay near 1.
# Usage: bench/window_batch_bench.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath -m -- "${1:-build/release}")
preset=${PRESET:-0}
rounds=${ROUNDS:-2}
clips=20
. bench/common.sh
bench_need "$build" bench/convert_harness cli/clipforge-cli engine/cfengine
bench_home window-bench "$build/engine/cfengine"
mkdir -p "$work/clips"
files=()
for i in $(seq -w 1 "$clips"); do
    ff -f lavfi -i "testsrc=size=320x240:rate=25:duration=1" \
        -f lavfi -i "sine=duration=1" -ac 2 -pix_fmt yuv420p "$work/clips/clip$i.mp4"
    files+=("$work/clips/clip$i.mp4")
done

calc() { awk "BEGIN { printf \"%.3f\", $1 }"; }
run_window() {
    rm -rf "$work/out" && mkdir "$work/out"
    "$build/bench/convert_harness" "$preset" "$work/out" "${files[@]}" 2>/dev/null
}
run_cli() {
    rm -rf "$work/out" && mkdir "$work/out"
    local start=$(date +%s.%N)
    "$build/cli/clipforge-cli" --preset "$preset" --output "$work/out" "${files[@]}" 2>/dev/null
    calc "$(date +%s.%N) - $start"
}
total_window=0
total_cli=0
for round in $(seq 1 "$rounds"); do
    if [ $((round % 2)) -eq 1 ]; then w=$(run_window); c=$(run_cli); else c=$(run_cli); w=$(run_window); fi
    printf 'round %d: window %.3f s, clipforge-cli %.3f s, ratio %.2f\n' "$round" "$w" "$c" "$(calc "$w / $c")"
    total_window=$(calc "$total_window + $w")
    total_cli=$(calc "$total_cli + $c")
done
printf 'ratio window / clipforge-cli: %.2f\n' "$(calc "$total_window / $total_cli")"
