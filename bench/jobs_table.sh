#!/usr/bin/env bash
# How many files at once: wall time and the peak memory of the whole process tree of
# clipforge-cli converting a batch of 720p clips, for each --jobs N and for the default
# (no --jobs), per preset. The table the default of each encoder is chosen from.
# Each preset's runs go in turns over N (the order turns every round); the time is the
# median of the rounds, the memory the highest sample (every 100 ms, RSS of every
# process of the run's session).
#
# Usage: bench/jobs_table.sh [BUILD_DIR]        (default build/bench, built if needed)
#        PRESETS="82 66 1000 1001 1002 1003" JOBS="1 2 4 8 15" CLIPS=16 SECONDS_EACH=10
#        ROUNDS=1 override the defaults; DEFAULT=0 leaves out the default's column. Run it
#        under `taskset -c 0,1` for two cores.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(realpath -m -- "${1:-$root/build/bench}")
read -r -a presets <<< "${PRESETS:-82 66 1000 1001 1002 1003}"
cores=$(nproc)
read -r -a counts <<< "${JOBS:-1 2 4 8 $cores}"
clips=${CLIPS:-16}
length=${SECONDS_EACH:-10}
rounds=${ROUNDS:-1}

. bench/common.sh
bench_build_cli "$build"
cli="$build/cli/clipforge-cli"
bench_home jobs-table "$build/engine/cfengine"
mkdir -p "$work/clips"

echo "making $clips clips of $length s at 1280x720..." >&2
files=()
for i in $(seq -w 1 "$clips"); do
    ff -f lavfi -i "testsrc2=size=1280x720:rate=30:duration=$length" \
        -f lavfi -i "sine=frequency=$((300 + 10 * 10#$i)):sample_rate=48000:duration=$length" \
        -ac 2 -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac "$work/clips/clip$i.mp4"
    files+=("$work/clips/clip$i.mp4")
done

now() { date +%s.%N; }

# One batch: "SECONDS PEAK_MB". JOBS is a number or "default" (--jobs 0: the count the
# program chooses for the preset on this machine).
run() {
    local jobs=$1 out="$work/out" start end peak=0 pid rss
    rm -rf "$out" && mkdir "$out"
    local extra=(--jobs "$jobs")
    [ "$jobs" != default ] || extra=(--jobs 0)
    start=$(now)
    setsid "$cli" --preset "$preset" --output "$out" "${extra[@]}" "${files[@]}" >/dev/null 2>&1 &
    pid=$!
    while kill -0 "$pid" 2>/dev/null; do
        rss=$({ ps -o rss= -s "$pid" 2>/dev/null || true; } | awk '{ s += $1 } END { print s + 0 }')
        if [ "$rss" -gt "$peak" ]; then peak=$rss; fi
        sleep 0.1
    done
    wait "$pid" || { echo "preset $preset --jobs $jobs failed" >&2; exit 1; }
    end=$(now)
    [ "$(find "$out" -maxdepth 1 -type f -size +0 | wc -l)" -eq "$clips" ] || { echo "preset $preset --jobs $jobs wrote too few files" >&2; exit 1; }
    awk -v s="$start" -v e="$end" -v p="$peak" 'BEGIN { printf "%.2f %.0f\n", e - s, p / 1024 }'
}

echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg) on $cores cores" >&2
header="preset"
columns=("${counts[@]}")
[ "${DEFAULT:-1}" = 0 ] || columns+=(default)
for n in "${columns[@]}"; do header+="	N=$n"; done
echo "$header"
for preset in "${presets[@]}"; do
    declare -A times=() peaks=()
    all=("${columns[@]}")
    for round in $(seq 1 "$rounds"); do
        # Turn the order each round so that no N always runs on a warmer machine.
        shift_by=$(( (round - 1) % ${#all[@]} ))
        order=("${all[@]:$shift_by}" "${all[@]:0:$shift_by}")
        for n in "${order[@]}"; do
            read -r t p < <(run "$n")
            times[$n]+="$t "
            if [ "${peaks[$n]:-0}" -lt "$p" ]; then peaks[$n]=$p; fi
            echo "  preset $preset N=$n: $t s, $p MB" >&2
        done
    done
    line="$preset"
    for n in "${all[@]}"; do
        median=$(tr ' ' '\n' <<< "${times[$n]}" | grep . | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
        line+="	$median s ${peaks[$n]} MB"
    done
    echo "$line"
    unset times peaks
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
