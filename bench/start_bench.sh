#!/usr/bin/env bash
# Start-up benchmark (not a test): the program's window against the emptiest Qt Widgets
# program (bench/EmptyWindow.cpp, one empty window of the same size), both started the
# same way on the same private Xvfb, in interleaved pairs (the order swaps every pair).
# Each start is timed from just before the process is started to the MapNotify of its
# first top-level window, seen by one `xev` listening on the root window the whole run.
# One second after the map, the memory is read from /proc/PID/smaps_rollup (Rss, Pss).
# Run with 0 and with 50 user presets (valid preset files in the presets folder).
# Prints the medians and their ratios (goals: at most 1.3x the time, 2x the memory). For
# scale, the same empty window with one line of text (`empty_window --label`) is started
# in the same rotation, and its time against the empty one is printed as well.
#
# Usage: bench/start_bench.sh [BUILD_DIR] [PROGRAM]
#   BUILD_DIR (default build/release) holds bench/empty_window and, unless PROGRAM
#   names another one (an older build, say), app/clipforge.
# Environment: START_BENCH_STARTS (default 9, at least 5).
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
build=$(realpath -m -- "${1:-build/release}")
starts="${START_BENCH_STARTS:-9}"
die() { echo "start_bench: $*" >&2; exit 2; }
bench_need "$build" bench/empty_window
program=$(realpath -m -- "${2:-$build/app/clipforge}")
[ -x "$program" ] || die "build $program first"
empty="$build/bench/empty_window"
[[ "$starts" =~ ^[0-9]+$ ]] && [ "$starts" -ge 5 ] || die "START_BENCH_STARTS must be 5 or more"
for tool in Xvfb xev stdbuf; do command -v "$tool" >/dev/null || die "$tool is missing"; done

bench_window_home start-bench
presets="$XDG_CONFIG_HOME/Brevonix Clipforge/presets"
bench_display
export QT_QPA_PLATFORM=xcb

ns() { date +%s%N; }
# Starts PROGRAM [ARGUMENT...], waits for its window's map; prints "ms rss_kb pss_kb".
start_once() {
    local begin line pid took rss pss
    begin=$(ns)
    "$@" >/dev/null 2>&1 &
    pid=$!
    while read -r -t 30 line <&4; do
        [[ "$line" == MapNotify* ]] && break
    done || die "no window was mapped for $1"
    took=$(( ($(ns) - begin) / 1000000 ))
    sleep 1
    read -r rss pss < <(awk '/^Rss:/ {r=$2} /^Pss:/ {p=$2} END {print r, p}' "/proc/$pid/smaps_rollup")
    kill "$pid"; wait "$pid" 2>/dev/null || true
    # Drop what the end of the window sent (UnmapNotify, DestroyNotify, ...).
    while read -r -t 0.2 line <&4; do :; done
    echo "$took $rss $pss"
}
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

write_presets() {
    local n=$1 i
    rm -rf -- "$presets"
    mkdir -p "$presets"
    for ((i = 1; i <= n; i++)); do
        cat >"$presets/preset-$i.json" <<JSON
{
    "extension": ".mp4",
    "format": "clipforge-preset",
    "name": "My preset $i",
    "options": ["-c:v", "libx264", "-preset", "medium", "-crf", "$((18 + i % 10))", "-c:a", "aac", "-b:a", "128k"],
    "version": 1
}
JSON
    done
}

# Starts the one of the three whose turn it is (0 empty, 1 with a label, 2 program).
start_which() {
    case $1 in
    0) start_once "$empty" >>"$work/empty.txt" ;;
    1) start_once "$empty" --label >>"$work/label.txt" ;;
    2) start_once "$program" >>"$work/program.txt" ;;
    esac
}

# Warm-up: the first start of each pays for cold caches.
start_once "$empty" >/dev/null; start_once "$empty" --label >/dev/null; start_once "$program" >/dev/null
echo "program: $program"
for count in 0 50; do
    write_presets "$count"
    : >"$work/empty.txt"; : >"$work/label.txt"; : >"$work/program.txt"
    # The order turns by one each round, so each comes first, second and third alike.
    for ((i = 0; i < starts; i++)); do
        for ((j = 0; j < 3; j++)); do
            start_which $(( (i + j) % 3 ))
        done
    done
    for which in empty label program; do
        for column in 1 2 3; do
            declare "${which}_$column=$(cut -d' ' -f"$column" "$work/$which.txt" | median)"
        done
    done
    echo "$count user presets, $starts starts each (medians):"
    echo "  to a mapped window: program $program_1 ms, empty window $empty_1 ms, ratio $(awk "BEGIN {printf \"%.2f\", $program_1 / $empty_1}") (goal <= 1.3); program's starts: $(cut -d' ' -f1 "$work/program.txt" | tr '\n' ' ')"
    echo "  for scale: the empty window with one line of text $label_1 ms, ratio $(awk "BEGIN {printf \"%.2f\", $label_1 / $empty_1}") to the empty one; program against it $(awk "BEGIN {printf \"%.2f\", $program_1 / $label_1}")"
    echo "  memory after 1 s: Rss $((program_2 / 1024)) MB against $((empty_2 / 1024)) MB, ratio $(awk "BEGIN {printf \"%.2f\", $program_2 / $empty_2}") (goal <= 2); Pss $((program_3 / 1024)) MB against $((empty_3 / 1024)) MB, ratio $(awk "BEGIN {printf \"%.2f\", $program_3 / $empty_3}")"
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
