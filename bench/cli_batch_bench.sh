#!/usr/bin/env bash
# clipforge-cli against plain cfengine runs: 20 two-second clips converted with one
# preset by the CLI (probe, runner, progress, one engine run per file), and the same
# 20 engine runs, with the same arguments and working folder, from a shell loop.
# Rounds alternate which side goes first; prints each round and the ratio of the
# totals (goal: the CLI at most 5% slower, ratio <= 1.05).
#
# Usage: bench/cli_batch_bench.sh [BUILD_DIR]   (default build/bench, built if needed)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(realpath -m -- "${1:-$root/build/bench}")
preset=${PRESET:-0}
rounds=${ROUNDS:-3}
clips=20

. bench/common.sh
bench_build_cli "$build"
cli="$build/cli/clipforge-cli"

bench_home batch-bench "$build/engine/cfengine"
mkdir -p "$work/clips"

files=()
for i in $(seq -w 1 "$clips"); do
    ff \
        -f lavfi -i "testsrc=size=320x240:rate=25:duration=2" \
        -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=2" \
        -ac 2 -pix_fmt yuv420p "$work/clips/clip$i.mp4"
    files+=("$work/clips/clip$i.mp4")
done

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }

run_cli() {
    rm -rf "$work/out-cli" && mkdir "$work/out-cli"
    local start end
    start=$(now)
    "$cli" --preset "$preset" --output "$work/out-cli" "${files[@]}" 2>/dev/null
    end=$(now)
    calc "$end - $start"
}

# The engine arguments of every file, as the CLI's dry run states them (the clip and
# folder names are this script's own, so reading the quoted text back is safe).
rm -rf "$work/out-loop" && mkdir "$work/out-loop"
mapfile -t runs < <("$cli" --preset "$preset" --output "$work/out-loop" --dry-run "${files[@]}" | cut -f2)

run_loop() {
    rm -rf "$work/out-loop" && mkdir "$work/out-loop"
    local start end text
    start=$(now)
    for text in "${runs[@]}"; do
        eval "args=($text)"
        (cd "$data" && exec ./cfengine "${args[@]}" </dev/null >/dev/null 2>&1)
    done
    end=$(now)
    calc "$end - $start"
}

total_cli=0
total_loop=0
for round in $(seq 1 "$rounds"); do
    if [ $((round % 2)) -eq 1 ]; then
        c=$(run_cli); l=$(run_loop)
    else
        l=$(run_loop); c=$(run_cli)
    fi
    [ "$(ls "$work/out-cli" | wc -l)" -eq "$clips" ] || { echo "the CLI did not write $clips files" >&2; exit 1; }
    [ "$(ls "$work/out-loop" | wc -l)" -eq "$clips" ] || { echo "the loop did not write $clips files" >&2; exit 1; }
    printf 'round %d: clipforge-cli %.3f s, cfengine loop %.3f s, ratio %.3f\n' "$round" "$c" "$l" "$(calc "$c / $l")"
    total_cli=$(calc "$total_cli + $c")
    total_loop=$(calc "$total_loop + $l")
done
ratio=$(calc "$total_cli / $total_loop")
printf 'total: clipforge-cli %.3f s, cfengine loop %.3f s\n' "$total_cli" "$total_loop"
printf 'ratio clipforge-cli / cfengine loop: %.3f (goal <= 1.05)\n' "$ratio"
