#!/usr/bin/env bash
# How much wall time cfengine adds to ffmpeg: a 3-second 1280x720 clip converted with
# five presets (H.264 Video .mp4, MP3 .mp3, 3GPP .3gp with AMR-NB sound, WMV .wmv, DVD
# NTSC .vob) through cfengine and by plain ffmpeg run directly with the arguments
# cfengine translated them to (without the engine's own -progress). The two run in
# pairs, one right after the other, the order alternating from pair to pair; each
# pair gives one ratio (engine / ffmpeg), and the median of those ratios is the figure
# (goal: at most 1.02), with the quartiles beside it. CPU seconds are printed as well:
# on a busy machine they show the engine's own cost where wall times wander. Short clips
# make the engine's fixed costs (its start, its checks, a look at the input where one
# is needed) count.
# The engine gets the facts the window's probe would hand it (CFENGINE_INPUT_FACTS), as
# the runner starts it. For AMR-NB the direct run is the engine's two ffmpeg runs side
# by side (audio decode to nowhere, muxing with an AMR track encoded beforehand).
#
# Usage: bench/engine_overhead.sh [BUILD_DIR]   (default: build/release)
#        PAIRS (default 15), PRESETS and CLIP_SECONDS override.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
engine="$build/engine/cfengine"
cli="$build/cli/clipforge-cli"
for p in "$engine" "$cli"; do
  [ -x "$p" ] || { echo "missing $p: build first (cmake --build $build)" >&2; exit 2; }
done
pairs=${PAIRS:-15}
# H.264 Video (.mp4), MP3 (.mp3), 3GPP (.3gp), WMV (.wmv), DVD NTSC (.vob)
read -r -a presets <<< "${PRESETS:-67 82 63 74 50}"
seconds=${CLIP_SECONDS:-3}

work=$(mktemp -d "${TMPDIR:-/tmp}/engine-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
src="$work/source.mp4"
echo "making a $seconds s 1280x720 source..." >&2
ffmpeg -hide_banner -loglevel error -nostdin -y \
  -f lavfi -i "testsrc2=size=1280x720:rate=30:duration=$seconds" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" -ac 2 \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac "$src"

# The median and the quartiles of the numbers given.
quartiles() {
  printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {
    printf "%.4f %.4f %.4f\n", a[int((NR+3)/4)], a[int((NR+1)/2)], a[int((3*NR+1)/4)]}'
}
# What the window's probe found about the source, as the runner hands it over.
export CFENGINE_INPUT_FACTS="size=$(stat -c %s "$src") mtime=$(stat -c %Y "$src") video=1 audio=1 cover=0"

# Reads NUL-terminated command records (program, arguments, empty terminator) from
# cfengine's dry run into the arrays cmd0, cmd1, ...
read_commands() {
  local -a fields
  mapfile -d '' fields < "$1"
  ncmd=0
  local -a current=()
  for f in "${fields[@]}"; do
    if [ -z "$f" ]; then
      eval "cmd$ncmd=(\"\${current[@]}\")"
      ncmd=$((ncmd + 1))
      current=()
    else
      current+=("$f")
    fi
  done
}

# Copies array $1 into array $2 without "-progress URL": plain ffmpeg reports no
# progress to anyone, so the engine's -progress counts as the engine's cost.
without_progress() {
  local -n from=$1 to=$2
  to=()
  local i
  for ((i = 0; i < ${#from[@]}; i++)); do
    if [ "${from[$i]}" = "-progress" ]; then i=$((i + 1)); else to+=("${from[$i]}"); fi
  done
}

TIMEFORMAT='%R %U %S'
echo "$pairs pairs; ratio = engine / ffmpeg within a pair: first quartile, median, third quartile" >&2
printf '%-6s %-22s %8s %8s %22s %22s\n' preset name "wall eng" "wall ff" "wall ratio q1/med/q3" "cpu ratio q1/med/q3"
for preset in "${presets[@]}"; do
  out="$work/out$preset"
  mkdir -p "$out"
  line=$("$cli" --preset "$preset" --output "$out" --dry-run "$src")
  text=${line#*$'\t'}
  # Blanks separate, double quotes group: the engine argument text's own rules.
  mapfile -d '' args < <(printf '%s' "$text" | xargs printf '%s\0')
  target=${args[${#args[@]}-1]}
  name=$("$cli" --list-presets | awk -F'\t' -v i="$preset" '$1 == i {print $2}')

  CLIPFORGE_ENGINE_DRY_RUN=1 "$engine" "${args[@]}" > "$work/commands" 2>/dev/null
  read_commands "$work/commands"
  ref="$out/reference.${target##*.}"

  run_engine() { rm -f "$target"; "$engine" "${args[@]}" 2>/dev/null; }
  if [ "$ncmd" -eq 1 ]; then
    without_progress cmd0 direct
    direct[${#direct[@]}-1]="file:$ref"
    run_direct() { rm -f "$ref"; "${direct[@]}" </dev/null 2>/dev/null; }
  else
    # AMR: encode the track once with the engine, then give ffmpeg that file instead of
    # the engine's pipe.
    run_engine
    ffmpeg -hide_banner -loglevel error -nostdin -y -i "$target" -map 0:a -c copy -f amr "$out/track.amr"
    decode=("${cmd0[@]:0:${#cmd0[@]}-1}" -y /dev/null)
    without_progress cmd1 mux
    for i in "${!mux[@]}"; do [ "${mux[$i]}" = "pipe:4" ] && mux[$i]="file:$out/track.amr"; done
    mux[${#mux[@]}-1]="file:$ref"
    run_direct() {
      rm -f "$ref"
      "${decode[@]}" </dev/null 2>/dev/null & local d=$!
      "${mux[@]}" </dev/null 2>/dev/null
      wait "$d"
    }
  fi

  run_engine; run_direct   # warm-up
  wall_ratios=(); cpu_ratios=(); ew=(); dw=()
  timed() {
    { time "$1"; } 2> "$work/t"; read -r w u s < "$work/t"
    echo "$w $(awk -v u="$u" -v s="$s" 'BEGIN {print u + s}')"
  }
  # Alternate which goes first, so that neither always runs on a cold or hot machine.
  for i in $(seq "$pairs"); do
    if [ $((i % 2)) -eq 1 ]; then
      read -r e_w e_c < <(timed run_engine); read -r d_w d_c < <(timed run_direct)
    else
      read -r d_w d_c < <(timed run_direct); read -r e_w e_c < <(timed run_engine)
    fi
    ew+=("$e_w"); dw+=("$d_w")
    wall_ratios+=("$(awk -v a="$e_w" -v b="$d_w" 'BEGIN {print a / b}')")
    cpu_ratios+=("$(awk -v a="$e_c" -v b="$d_c" 'BEGIN {print a / b}')")
  done
  read -r _ mew _ < <(quartiles "${ew[@]}"); read -r _ mdw _ < <(quartiles "${dw[@]}")
  read -r wq1 wmed wq3 < <(quartiles "${wall_ratios[@]}")
  read -r cq1 cmed cq3 < <(quartiles "${cpu_ratios[@]}")
  printf '%-6s %-22.22s %8.3f %8.3f %22s %22s\n' "$preset" "$name" "$mew" "$mdw" \
    "$wq1/$wmed/$wq3" "$cq1/$cmed/$cq3"
done
