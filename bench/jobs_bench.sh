#!/usr/bin/env bash
# clipforge-cli --jobs 2 against --jobs 1, and against GNU parallel -j2 running plain
# ffmpeg with the very argument vectors the engine would run (its dry run, less the
# engine's private -progress descriptor): 20 four-second 640x360 clips per preset, for
# presets with single-threaded encoders (MP3; Sony Ericsson MP4 Series, MPEG-4 Part 2
# by libxvid at 176x144) and one with x264 (iPod H.264 Video, 640x480). Rounds
# alternate the order of the three; the ratios are of the totals over all rounds.
# Goals: --jobs 2 / --jobs 1 at most 0.65 for the single-threaded encoders and at most
# 1.0 for x264; --jobs 2 / GNU parallel at most 1.05.
#
# Usage: bench/jobs_bench.sh [BUILD_DIR]   (default build/bench, built if needed)
#        PRESETS="82 24 1" ROUNDS=3 CLIPS=20 override the defaults.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(realpath -m -- "${1:-$root/build/bench}")
read -r -a presets <<< "${PRESETS:-82 24 1}"
rounds=${ROUNDS:-3}
clips=${CLIPS:-20}
command -v parallel >/dev/null || { echo "GNU parallel is missing: run scripts/install-deps.sh" >&2; exit 2; }

. bench/common.sh
bench_build_cli "$build"
cli="$build/cli/clipforge-cli"
engine="$build/engine/cfengine"

bench_home jobs-bench "$engine"
mkdir -p "$work/clips"

echo "making $clips clips..." >&2
files=()
for i in $(seq -w 1 "$clips"); do
    ff \
        -f lavfi -i "testsrc2=size=640x360:rate=25:duration=4" \
        -f lavfi -i "sine=frequency=$((300 + 10 * 10#$i)):sample_rate=44100:duration=4" \
        -ac 2 -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac "$work/clips/clip$i.mp4"
    files+=("$work/clips/clip$i.mp4")
done

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }
count() { find "$1" -maxdepth 1 -type f -size +0 | wc -l; }

run_cli() {  # JOBS
    rm -rf "$work/out-cli$1" && mkdir "$work/out-cli$1"
    local start end
    start=$(now)
    "$cli" --preset "$preset" --output "$work/out-cli$1" --jobs "$1" "${files[@]}" 2>/dev/null
    end=$(now)
    [ "$(count "$work/out-cli$1")" -eq "$clips" ] || { echo "--jobs $1 did not write $clips files" >&2; exit 1; }
    calc "$end - $start"
}

run_parallel() {
    rm -rf "$work/out-par" && mkdir "$work/out-par"
    local start end
    start=$(now)
    parallel -j2 < "$work/commands.sh" >/dev/null 2>&1
    end=$(now)
    [ "$(count "$work/out-par")" -eq "$clips" ] || { echo "GNU parallel did not write $clips files" >&2; exit 1; }
    calc "$end - $start"
}

# Other work on the machine takes cores from the two-job runs first: say how busy it was.
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores" >&2
printf '%-6s %-30s %9s %9s %9s %10s %10s\n' preset name "jobs 1" "jobs 2" parallel "j2/j1" "j2/par"
for preset in "${presets[@]}"; do
    name=$("$cli" --list-presets | awk -F'\t' -v i="$preset" '$1 == i {print $2}')
    # One shell line per clip for GNU parallel: the ffmpeg vector of the engine's dry run,
    # each word quoted, so the line runs exactly that vector.
    mkdir -p "$work/out-par"
    : > "$work/commands.sh"
    while IFS=$'\t' read -r _ text; do
        # Blanks separate, double quotes group: the engine argument text's own rules (the
        # names are this script's own).
        mapfile -d '' args < <(printf '%s' "$text" | xargs printf '%s\0')
        mapfile -d '' vector < <(CLIPFORGE_ENGINE_DRY_RUN=1 "$engine" "${args[@]}" 2>/dev/null)
        line=""
        for ((k = 0; k < ${#vector[@]}; k++)); do
            [ -n "${vector[$k]}" ] || continue
            # The engine's progress descriptor is its own; plain ffmpeg reports to no one.
            if [ "${vector[$k]}" = "-progress" ]; then k=$((k + 1)); continue; fi
            line+="$(printf '%q' "${vector[$k]}") "
        done
        printf '%s</dev/null\n' "$line" >> "$work/commands.sh"
    done < <("$cli" --preset "$preset" --output "$work/out-par" --dry-run "${files[@]}")

    t1=0; t2=0; tp=0
    for round in $(seq 1 "$rounds"); do
        case $((round % 3)) in
            1) a=$(run_cli 1); b=$(run_cli 2); p=$(run_parallel) ;;
            2) b=$(run_cli 2); p=$(run_parallel); a=$(run_cli 1) ;;
            0) p=$(run_parallel); a=$(run_cli 1); b=$(run_cli 2) ;;
        esac
        printf '  round %d: jobs 1 %.2f s, jobs 2 %.2f s, parallel %.2f s\n' "$round" "$a" "$b" "$p" >&2
        t1=$(calc "$t1 + $a"); t2=$(calc "$t2 + $b"); tp=$(calc "$tp + $p")
    done
    printf '%-6s %-30.30s %9.2f %9.2f %9.2f %10.3f %10.3f\n' "$preset" "$name" "$t1" "$t2" "$tp" \
        "$(calc "$t2 / $t1")" "$(calc "$t2 / $tp")"
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
echo "goals: j2/j1 <= 0.65 (MP3, MPEG-4 Part 2), <= 1.0 (x264); j2/par <= 1.05" >&2
