#!/usr/bin/env bash
# What a plain file (one picture, one sound, square pixels, no rotation, progressive,
# SDR, nothing else) costs through two builds of clipforge-cli: first the --dry-run text
# of every preset on it, which must be the same; then whole conversions of it through a
# few presets, in pairs that take turns at going first, and each pair's ratio
# (AFTER / BEFORE). Prints the median ratio and the quartiles per preset.
#
#   bench/builds_bench.sh BEFORE_BUILD AFTER_BUILD
#
# Each build holds cli/clipforge-cli and engine/cfengine. PAIRS (default 7), PRESETS
# (default "1000 3 82 51 1008") and CORES (default 0-3, for taskset) override.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"

bench_two_builds "$@"
pairs=${PAIRS:-7}
presets=${PRESETS:-1000 3 82 51 1008}
cores=${CORES:-0-3}

work=$(mktemp -d "${TMPDIR:-/tmp}/clipforge-builds-XXXXXX")
trap 'rm -rf -- "$work"' EXIT
for i in 0 1; do
    mkdir -p "$work/home$i/data/Brevonix Clipforge" "$work/out$i"
    ln -s "${builds[$i]}/engine/cfengine" "$work/home$i/data/Brevonix Clipforge/cfengine"
done
cli() {  # WHICH ARGS...
    local i=$1
    shift
    HOME="$work/home$i" XDG_DATA_HOME="$work/home$i/data" XDG_CONFIG_HOME="$work/home$i/config" \
        taskset -c "$cores" "${builds[$i]}/cli/clipforge-cli" "$@"
}

ff -f lavfi -i "mandelbrot=size=1280x720:rate=25" -f lavfi -i "sine=frequency=440:duration=6" -t 6 \
   -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -ac 2 "$work/plain.mp4"

# The argument text of every preset the two builds have in common.
ids=$(cli 0 --list-presets | cut -f1)
same=0 differ=0
for id in $ids; do
    a=$(cli 0 --preset "$id" --output "$work/out0" --dry-run -- "$work/plain.mp4" 2>&1 | sed "s|$work/out0|OUT|g")
    b=$(cli 1 --preset "$id" --output "$work/out1" --dry-run -- "$work/plain.mp4" 2>&1 | sed "s|$work/out1|OUT|g")
    if [ "$a" = "$b" ]; then same=$((same + 1)); else differ=$((differ + 1)); echo "differs: preset $id" >&2; fi
done
echo "argument text on a plain file: $same presets the same, $differ different"

seconds() {  # WHICH PRESET
    local start end
    rm -rf "$work/out$1"/* "$work/out$1"/.[!.]* 2>/dev/null || true
    start=$(date +%s.%N)
    cli "$1" --preset "$2" --output "$work/out$1" -- "$work/plain.mp4" >/dev/null 2>&1
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}
for preset in $presets; do
    ratios=()
    for p in $(seq 1 "$pairs"); do
        if [ $((p % 2)) -eq 1 ]; then
            b=$(seconds 0 "$preset"); a=$(seconds 1 "$preset")
        else
            a=$(seconds 1 "$preset"); b=$(seconds 0 "$preset")
        fi
        ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { print a / b }')")
    done
    printf '%s\n' "${ratios[@]}" | sort -g | awk -v p="$preset" '{ r[NR] = $1 }
        END { printf "preset %s: after/before median %.3f (quartiles %.3f, %.3f; %d pairs)\n",
              p, r[int((NR + 1) / 2)], r[int((NR + 3) / 4)], r[int((3 * NR + 3) / 4)], NR }'
done
