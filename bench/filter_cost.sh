#!/usr/bin/env bash
# What the picture filters cost where they apply: the whole conversion (clipforge-cli and
# the engine it starts) of a ~10 s 1080p clip that has the trait, against the same
# picture without it, through a device preset (iPhone H.264, id 3) and the shelf H.264
# preset (id 1000):
#   deinterlace  1080i25 (top field first)       vs 1080p25 of the same pictures
#   tone-map     HDR10 (HEVC Main10, PQ, BT.2020) vs the same picture in 8-bit BT.709 HEVC
#   pad          the clip turned upright (90°)   vs the same clip landscape
# Every row runs PAIRS pairs (default 5), the order within a pair alternating, and the
# rows take turns pair by pair, so that the load of other programs falls on both sides
# alike. The figure is median(trait) / median(without). With BEFORE_BUILD the tone-map
# rows are run through that build too (what the tone-map cost before a change).
#
#   bench/filter_cost.sh AFTER_BUILD [BEFORE_BUILD]
#
# Each build holds cli/clipforge-cli and engine/cfengine (bench_build_cli makes them);
# each CLI runs the engine built beside it. CORES (default 0-3) pins every conversion
# with taskset; CLIP_SECONDS (default 10) sets the clips' length; PRESETS (default "3 1000")
# and ROWS (a pattern the rows' names must match, default all) run a part of the table.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"

[ $# -ge 1 ] && [ $# -le 2 ] || { echo "usage: $0 AFTER_BUILD [BEFORE_BUILD]" >&2; exit 2; }
after=$(cd "$1" && pwd)
before=${2:+$(cd "$2" && pwd)}
for b in "$after" ${before:+"$before"}; do bench_need "$b" cli/clipforge-cli engine/cfengine; done
pairs=${PAIRS:-5}
cores=${CORES:-0-3}
seconds=${CLIP_SECONDS:-10}

# No engine in the data folder: each build's CLI takes the engine beside it.
work=$(mktemp -d "${TMPDIR:-/tmp}/clipforge-filters-XXXXXX")
trap 'rm -rf -- "$work"' EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_STATE_HOME="$work/home/state"
mkdir -p "$HOME" "$work/src"
src="$work/src"

# --- the clips: film-like moving pictures at 50 pictures a second --------------------
echo "making the ${seconds} s clips..." >&2
pic="mandelbrot=size=1920x1080:rate=50:maxiter=256,lutyuv=y=val*0.7+60"
sound=(-f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds")
ff -f lavfi -i "$pic" -t "$seconds" -c:v ffv1 "$work/pictures.mkv"
x264=(-c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p)
ff -i "$work/pictures.mkv" "${sound[@]}" -vf "tinterlace=interleave_top,setfield=tff" "${x264[@]}" \
   -flags +ilme+ildct -x264-params tff=1 -c:a aac -shortest "$src/interlaced.mkv"
ff -i "$work/pictures.mkv" "${sound[@]}" -vf fps=25 "${x264[@]}" -c:a aac -shortest "$src/progressive.mkv"
x265=(-c:v libx265 -preset veryfast -crf 18 -x265-params log-level=error)
ff -i "$work/pictures.mkv" "${sound[@]}" -vf "fps=25,format=gbrpf32le,zscale=tin=bt709:min=bt709:pin=bt709:rin=tv:t=smpte2084:m=bt2020nc:p=bt2020:r=tv:npl=100,format=yuv420p10le" \
   "${x265[@]}" -pix_fmt yuv420p10le -color_primaries bt2020 -color_trc smpte2084 -colorspace bt2020nc \
   -c:a aac -shortest "$src/hdr10.mp4"
ff -i "$work/pictures.mkv" "${sound[@]}" -vf fps=25 "${x265[@]}" -pix_fmt yuv420p -color_primaries bt709 \
   -color_trc bt709 -colorspace bt709 -c:a aac -shortest "$src/sdr.mp4"
ff -i "$src/progressive.mkv" -c copy "$src/landscape.mp4"
ff -i "$src/progressive.mkv" -metadata:s:v:0 rotate=90 -c copy "$src/upright.mp4"

# --- the rows: name | build | preset | with the trait | without ------------------------
rows=()
for preset in ${PRESETS:-3 1000}; do
    rows+=("deinterlace|$after|$preset|interlaced.mkv|progressive.mkv")
    [ -n "$before" ] && rows+=("tone-map (before)|$before|$preset|hdr10.mp4|sdr.mp4")
    rows+=("tone-map|$after|$preset|hdr10.mp4|sdr.mp4")
    rows+=("$([ "$preset" = 3 ] && echo "pad (upright)" || echo "upright (turned, no pad)")|$after|$preset|upright.mp4|landscape.mp4")
done

for i in "${!rows[@]}"; do [[ ${rows[$i]%%|*} =~ ${ROWS:-.} ]] || unset "rows[$i]"; done

# Seconds of one whole conversion; stops the run when it fails.
convert() {
    local build=$1 preset=$2 file=$3 out start end
    out=$(mktemp -d "$work/out-XXXXXX")
    start=$(date +%s.%N)
    taskset -c "$cores" "$build/cli/clipforge-cli" --preset "$preset" --output "$out" "$src/$file" \
        >"$work/log" 2>&1 || { echo "failed: preset $preset, $file" >&2; cat "$work/log" >&2; exit 1; }
    end=$(date +%s.%N)
    rm -rf -- "$out"
    echo "$end - $start" | bc
}

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

declare -A with without
for ((pair = 1; pair <= pairs; pair++)); do
    echo "pair $pair of $pairs..." >&2
    for i in "${!rows[@]}"; do
        IFS='|' read -r _ build preset trait plain <<<"${rows[$i]}"
        if (( (pair + i) % 2 )); then
            a=$(convert "$build" "$preset" "$trait"); b=$(convert "$build" "$preset" "$plain")
        else
            b=$(convert "$build" "$preset" "$plain"); a=$(convert "$build" "$preset" "$trait")
        fi
        with[$i]+="$a "
        without[$i]+="$b "
    done
done

echo "| filter | preset | with the trait (s, median) | without (s, median) | ratio of medians |"
echo "|---|---|---|---|---|"
for i in "${!rows[@]}"; do
    IFS='|' read -r name _ preset _ _ <<<"${rows[$i]}"
    # shellcheck disable=SC2086
    a=$(median ${with[$i]}); b=$(median ${without[$i]})
    printf '| %s | %s | %.2f | %.2f | %.2fx |\n' "$name" "$preset" "$a" "$b" "$(echo "$a / $b" | bc -l)"
done
