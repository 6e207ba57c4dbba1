#!/usr/bin/env bash
# The shelf of today's codecs against its own size estimates: every shelf preset converts
# three kinds of generated 1280x720 footage (a still picture, a moving fractal, a pattern
# under film grain; SECONDS s each with sound) through clipforge-cli, and the size written
# is held against the size --dry-run estimated. Constant quality has no bitrate, so the
# estimate is a model (bits per pixel per codec); this shows how far each kind of footage
# lands from it. Also prints HEVC's and AV1's size against H.264's on the same footage.
#
# Usage: bench/shelf_estimate.sh [BUILD_DIR] [SECONDS]   (defaults: build/release, 6)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
build=${1:-build/release}
seconds=${2:-6}
bench_need "$build" engine/cfengine cli/clipforge-cli
cli="$(realpath "$build/cli/clipforge-cli")"
bench_home shelf "$(realpath "$build/engine/cfengine")"

footage=(
  "still|testsrc2=size=1280x720:rate=30,trim=end_frame=1,loop=loop=-1:size=1"
  "motion|mandelbrot=size=1280x720:rate=30"
  "grain|testsrc2=size=1280x720:rate=30,noise=alls=18:allf=t"
)
for entry in "${footage[@]}"; do
  name=${entry%%|*}
  ff -f lavfi -i "${entry#*|},trim=duration=$seconds" -f lavfi -i "sine=frequency=440:duration=$seconds" \
    -shortest -c:v ffv1 -c:a flac "$work/$name.mkv"
done

# The shelf: every listed preset after the 124, but the fitted ones.
mapfile -t shelf < <("$cli" --list-presets | awk -F'\t' '$1 >= 1000 && $2 !~ /^Fit in/ {print $1 "\t" $2}')

declare -A written
printf '%-42s %-7s %10s %10s %7s\n' preset footage estimated written ratio
for line in "${shelf[@]}"; do
  id=${line%%$'\t'*}
  preset=${line#*$'\t'}
  for entry in "${footage[@]}"; do
    name=${entry%%|*}
    out="$work/out-$id-$name"
    mkdir -p "$out"
    estimate=$("$cli" --preset "$id" --output "$out" --dry-run "$work/$name.mkv" | cut -f1)
    "$cli" --preset "$id" --output "$out" "$work/$name.mkv" 2>/dev/null
    bytes=$(stat -c %s "$out"/*)
    written[$id/$name]=$bytes
    # The estimate as the list shows it ("2.4 MB", "850KB") back in bytes.
    est=$(python3 -c "import sys
t='$estimate'.replace(' ','')
u={'GB':1<<30,'MB':1<<20,'KB':1<<10,'bytes':1}
for k,v in u.items():
    if t.endswith(k): print(int(float(t[:-len(k)])*v)); break")
    printf '%-42s %-7s %10s %10d %7.2f\n' "$preset" "$name" "$estimate" "$bytes" \
      "$(python3 -c "print($bytes/$est)")"
  done
done

echo
echo "size against H.264 (same footage):"
first=$(printf '%s\n' "${shelf[@]}" | head -1 | cut -f1)
for codec_id in $((first + 1)) $((first + 2)) $((first + 3)); do
  for entry in "${footage[@]}"; do
    name=${entry%%|*}
    printf '  %-6s %-7s %.2f\n' "$codec_id" "$name" \
      "$(python3 -c "print(${written[$codec_id/$name]}/${written[$first/$name]})")"
  done
done
