#!/usr/bin/env bash
# Fit in a size: six sources (short and long; a still picture, motion and noise; 360p to
# 1080p; made by one thread, so that they are the same on any machine), each fitted into
# three sizes by cfengine -fit_size with H.264 + AAC. Prints each
# file's size / target, then the largest (must be at most 1.000) and the median of those
# that needed the room (goal: at least 0.93); a short source that needs less than the
# target at the highest sensible quality is listed, not counted, and so is a still
# picture, which the encoder cannot make take the room at any rate. Then the wall time of a
# fit-in conversion against one pass of the same encoder at the same rate and frame size,
# in interleaved pairs.
#
# Usage: bench/fit_bench.sh [BUILD_DIR]   (default: build/release)
#        SHORT (default 8) and LONG (default 20) seconds, PAIRS (default 2) override.
set -euo pipefail
cd "$(dirname "$0")/.."
# The median of the numbers given (the mean of the middle two for an even count).
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
source bench/common.sh
build=${1:-build/release}
bench_need "$build" engine/cfengine
engine="$build/engine/cfengine"
short=${SHORT:-8}
long=${LONG:-20}
pairs=${PAIRS:-2}
work=$(mktemp -d "${TMPDIR:-/tmp}/fit-bench-XXXXXX")
trap 'rm -rf -- "$work"' EXIT
export TMPDIR="$work"

# name, seconds, size, picture (a lavfi graph)
sources=(
  "still-360p $short 640x360 smptebars"
  "motion-720p $short 1280x720 testsrc2"
  "noise-480p $short 854x480 noise"
  "motion-1080p $long 1920x1080 testsrc2"
  "still-720p $long 1280x720 smptebars"
  "noise-360p $long 640x360 noise"
)
targets=(1000000 2500000 5000000)

echo "making ${#sources[@]} sources..." >&2
for s in "${sources[@]}"; do
  read -r name seconds size kind <<< "$s"
  case $kind in
    noise) picture="testsrc2=size=$size:rate=30,noise=alls=30:allf=t" ;;
    *) picture="$kind=size=$size:rate=30" ;;
  esac
  ff -f lavfi -i "$picture" -f lavfi -i "sine=frequency=440:sample_rate=48000" -t "$seconds" -ac 2 \
    -c:v libx264 -preset ultrafast -crf 14 -threads 1 -pix_fmt yuv420p -c:a aac -b:a 192k "$work/$name.mp4"
done

encoder=(-vcodec libx264 -preset veryfast -acodec aac -b:a 128k)
ratios=()
all=()
largest=0
printf '%-14s %9s %10s %10s %7s  %s\n' source target size ratio wall plan
for s in "${sources[@]}"; do
  read -r name _ <<< "$s"
  for target in "${targets[@]}"; do
    out="$work/$name-$target.mp4"
    start=$(date +%s.%N)
    if ! "$engine" -i "$work/$name.mp4" "${encoder[@]}" -fit_size "$target" "$out" 2> "$work/log"; then
      printf '%-14s %9d %10s %10s %7s  %s\n' "$name" "$target" - - - "$(grep 'cfengine: error' "$work/log" | tail -1)"
      continue
    fi
    wall=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN {printf "%.1f", b - a}')
    size=$(stat -c %s "$out")
    ratio=$(awk -v a="$size" -v b="$target" 'BEGIN {printf "%.4f", a / b}')
    plan=$(grep -o 'cfengine: fit in .*' "$work/log" | sed 's/^cfengine: fit in [0-9]* bytes: //')
    retries=$(grep -c 'encoding again' "$work/log" || true)
    [ "$retries" -gt 0 ] && plan="$plan; $retries more attempt(s)"
    printf '%-14s %9d %10d %10s %6ss  %s\n' "$name" "$target" "$size" "$ratio" "$wall" "$plan"
    largest=$(awk -v a="$ratio" -v b="$largest" 'BEGIN {print (a > b) ? a : b}')
    all+=("$ratio")
    case "$plan $name" in *"all this length needs"* | *still*) ;; *) ratios+=("$ratio") ;; esac
    rm -f "$out"
  done
done
median=$(median "${ratios[@]}")
echo "largest size / target: $largest (must be <= 1.000)"
all_median=$(median "${all[@]}")
echo "median size / target of the ${#ratios[@]} that needed the room: $median (goal >= 0.93); of all ${#all[@]}: $all_median"

# Fit-in against one pass of the same encoder at the rate and frame size the fit chose.
echo
echo "wall seconds, medians of $pairs interleaved pairs; ratio: the median of the pairs' own ratios"
printf '%-14s %9s %9s %9s %7s\n' source target "fit s" "1 pass s" ratio
for name in motion-720p motion-1080p; do
  target=2500000
  src="$work/$name.mp4"
  "$engine" -i "$src" "${encoder[@]}" -fit_size "$target" "$work/probe.mp4" 2> "$work/log"
  rm -f "$work/probe.mp4"
  read -r rate size < <(sed -n 's/.*fit in [0-9]* bytes: video \([0-9]*\) kbit\/s at \([0-9x]*\),.*/\1 \2/p' "$work/log")
  audio=$(sed -n 's/.*audio \([0-9]*\) kbit\/s.*/\1/p' "$work/log")
  fit_run() { rm -f "$work/fit.mp4"; "$engine" -i "$src" "${encoder[@]}" -fit_size "$target" "$work/fit.mp4" 2>/dev/null; }
  one_pass() {
    ff -i "$src" -vf "scale=${size/x/:}" -vcodec libx264 -preset veryfast -pix_fmt yuv420p -b:v "${rate}k" \
      -acodec aac -b:a "${audio}k" "$work/one.mp4"
  }
  TIMEFORMAT=%R
  fits=(); ones=(); pair_ratios=()
  for i in $(seq "$pairs"); do
    if [ $((i % 2)) -eq 1 ]; then
      f=$( { time fit_run; } 2>&1 ); o=$( { time one_pass; } 2>&1 )
    else
      o=$( { time one_pass; } 2>&1 ); f=$( { time fit_run; } 2>&1 )
    fi
    fits+=("$f"); ones+=("$o"); pair_ratios+=("$(awk -v a="$f" -v b="$o" 'BEGIN {print a / b}')")
  done
  mf=$(median "${fits[@]}"); mo=$(median "${ones[@]}"); mr=$(median "${pair_ratios[@]}")
  printf '%-14s %9d %9.2f %9.2f %7.2f\n' "$name" "$target" "$mf" "$mo" "$mr"
done
