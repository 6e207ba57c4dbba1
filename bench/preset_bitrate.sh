#!/usr/bin/env bash
# What video bit rate a preset really writes, as a factor of the rate its argument text
# asks (-vb), on several kinds of generated 1280x720 source (5 s each, from a still
# picture to full-frame noise). Made for "WMV HD Video (.wmv)": wmv2 at 1920x1080 and
# 30 fps cannot go below its coarsest quantiser (31), and there every macroblock of a
# frame still costs a few bits, so 256 kbit/s is out of reach and the factor depends on
# the picture. Prints one line per source kind: written kbit/s, asked kbit/s, factor.
#
# Usage: bench/preset_bitrate.sh [BUILD_DIR] [PRESET]
#        (defaults: build/release, "WMV HD Video (.wmv)")
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
preset=${2:-WMV HD Video (.wmv)}
engine="$build/engine/cfengine"
cli="$build/cli/clipforge-cli"
for p in "$engine" "$cli"; do
  [ -x "$p" ] || { echo "missing $p: build first (cmake --build $build)" >&2; exit 2; }
done
seconds=5

work=$(mktemp -d "${TMPDIR:-/tmp}/bitrate-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

sources=(
  "still bars|smptehdbars=size=1280x720:rate=30"
  "test pattern|testsrc=size=1280x720:rate=30"
  "moving pattern|testsrc2=size=1280x720:rate=30"
  "fractal zoom|mandelbrot=size=1280x720:rate=30"
  "cell life|life=size=1280x720:rate=30:mold=10:ratio=0.1"
  "pattern with noise|testsrc2=size=1280x720:rate=30,noise=alls=40:allf=t"
)
printf '%-20s %10s %10s %8s\n' source "written" asked factor
for entry in "${sources[@]}"; do
  name=${entry%%|*}
  src="$work/source.mp4"
  rm -f "$src"
  ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "${entry#*|},trim=duration=$seconds" \
    -f lavfi -i "sine=duration=$seconds" -shortest -c:v libx264 -crf 18 -preset veryfast \
    -pix_fmt yuv420p -c:a aac "$src"
  out="$work/out"
  rm -rf "$out"; mkdir -p "$out"
  line=$("$cli" --preset "$preset" --output "$out" --dry-run "$src")
  text=${line#*$'\t'}
  # Blanks separate, double quotes group: the engine argument text's own rules.
  mapfile -d '' args < <(printf '%s' "$text" | xargs printf '%s\0')
  target=${args[${#args[@]}-1]}
  asked=
  for ((i = 0; i < ${#args[@]} - 1; i++)); do
    [ "${args[$i]}" = "-vb" ] && asked=${args[$((i + 1))]}
  done
  [ -n "$asked" ] || { echo "the preset asks no video bit rate" >&2; exit 2; }
  "$engine" "${args[@]}" 2>/dev/null
  written=$(ffprobe -v error -select_streams v:0 -show_entries packet=size -of csv=p=0 "$target" |
    awk -v s="$seconds" '{b += $1} END {printf "%.0f", b * 8 / s}')
  printf '%-20s %10.0f %10.0f %8.2f\n' "$name" "$((written / 1000))" "$((asked / 1000))" \
    "$(awk -v w="$written" -v a="$asked" 'BEGIN {print w / a}')"
done
