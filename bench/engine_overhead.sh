#!/usr/bin/env bash
# How much wall time cfengine adds to ffmpeg: a 3-second 1280x720 clip converted with
# three presets (H.264 Video .mp4, MKV Video .mkv, MP3 .mp3) through cfengine and, in the
# same run, by plain ffmpeg run directly with the arguments cfengine translated them to
# (without the engine's own -progress). Median of RUNS runs each (default 11),
# interleaved in alternating order. Prints one ratio per preset; goal: at most 1.02 wall
# time. CPU seconds are printed beside the wall times: on a busy machine they show the
# engine's own cost where wall times wander. Short clips make the engine's fixed costs
# (its start, its checks, a look at the input where one is needed) count.
# The AMR-NB presets (PRESETS="63") also work: the direct run is then the engine's two
# ffmpeg runs side by side (audio decode to nowhere, muxing with an AMR track that was
# encoded beforehand).
#
# Usage: bench/engine_overhead.sh [BUILD_DIR]   (default: build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
engine="$build/engine/cfengine"
cli="$build/cli/clipforge-cli"
for p in "$engine" "$cli"; do
  [ -x "$p" ] || { echo "missing $p: build first (cmake --build $build)" >&2; exit 2; }
done
runs=${RUNS:-11}
# H.264 Video (.mp4), MKV Video (.mkv), MP3 (.mp3); RUNS, PRESETS and CLIP_SECONDS override.
read -r -a presets <<< "${PRESETS:-67 69 82}"
seconds=${CLIP_SECONDS:-3}

work=$(mktemp -d "${TMPDIR:-/tmp}/engine-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
src="$work/source.mp4"
echo "making a $seconds s 1280x720 source..." >&2
ffmpeg -hide_banner -loglevel error -nostdin -y \
  -f lavfi -i "testsrc2=size=1280x720:rate=30:duration=$seconds" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" -ac 2 \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac "$src"

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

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
echo "median of $runs; wall = elapsed seconds (the goal), cpu = user+system seconds of all processes" >&2
printf '%-6s %-26s %9s %9s %8s %9s %9s %8s\n' preset name "wall eng" "wall ff" ratio "cpu eng" "cpu ff" ratio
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
  ew=(); dw=(); ec=(); dc=()
  measure_engine() {
    { time run_engine; } 2> "$work/t"; read -r w u s < "$work/t"
    ew+=("$w"); ec+=("$(awk -v u="$u" -v s="$s" 'BEGIN {print u + s}')")
  }
  measure_direct() {
    { time run_direct; } 2> "$work/t"; read -r w u s < "$work/t"
    dw+=("$w"); dc+=("$(awk -v u="$u" -v s="$s" 'BEGIN {print u + s}')")
  }
  # Alternate which goes first, so that neither always runs on a cold or hot machine.
  for i in $(seq "$runs"); do
    if [ $((i % 2)) -eq 1 ]; then measure_engine; measure_direct; else measure_direct; measure_engine; fi
  done
  mew=$(median "${ew[@]}"); mdw=$(median "${dw[@]}"); mec=$(median "${ec[@]}"); mdc=$(median "${dc[@]}")
  printf '%-6s %-26.26s %9.3f %9.3f %8.4f %9.3f %9.3f %8.4f\n' "$preset" "$name" "$mew" "$mdw" \
    "$(awk -v a="$mew" -v b="$mdw" 'BEGIN {print a / b}')" "$mec" "$mdc" \
    "$(awk -v a="$mec" -v b="$mdc" 'BEGIN {print a / b}')"
done
