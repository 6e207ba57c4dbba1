#!/usr/bin/env bash
# Probe benchmark (not a test), all figures from the same run: 500 small generated media
# files (short video clips in MP4 and Matroska, sound in WAV, M4A and MP3; a few made by
# ffmpeg, the rest copies under other names), probed
#  1. by the main window: add_files_harness opens it offscreen, adds all files at once and
#     waits for the last row; with its probe threads (one per core) and with one thread;
#  2. by `clipforge-cli --probe` with all files in one call, both ways too;
#  3. by the `mediainfo` program given all files in one call (output to /dev/null);
#  4. by the real window on a private Xvfb display, the way a file manager hands files
#     over: a window is started and mapped, then a second `clipforge` with all the files
#     hands them to it; timed from that second start to the UnmapNotify of the loading
#     window (an `xev` on the root window sees both), checked by the list the window
#     writes (CLIPFORGE_DEBUG_SOURCE_LIST). Skipped when Xvfb, xev or clipforge is missing.
# Prints each round's times, the best of the rounds and the window's ratio to mediainfo
# (goal: at most 0.6x), both of the best times and as the median of the rounds' own
# ratios (each taken at one moment, so less swayed by other work on a shared machine),
# with the load average.
#
# Usage: bench/probe_bench.sh [BUILD_DIR]   (default build/release, built if needed)
# Environment: PROBE_BENCH_FILES (default 500), PROBE_BENCH_ROUNDS (default 5),
# PROBE_BENCH_GUI (the program for the real window; default BUILD_DIR/app/clipforge).
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
root=$(pwd)
build=$(realpath -m -- "${1:-$root/build/release}")
count="${PROBE_BENCH_FILES:-500}"
rounds="${PROBE_BENCH_ROUNDS:-5}"

die() { echo "probe_bench: $*" >&2; exit 2; }
for tool in ffmpeg mediainfo; do command -v "$tool" >/dev/null || die "$tool is missing: run scripts/install-deps.sh"; done
[[ "$count" =~ ^[1-9][0-9]*$ ]] || die "PROBE_BENCH_FILES must be a positive number"
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || die "PROBE_BENCH_ROUNDS must be a positive number"

harness="$build/bench/add_files_harness"
cli="$build/cli/clipforge-cli"
gui="$(realpath -m -- "${PROBE_BENCH_GUI:-$build/app/clipforge}")"
if [ ! -x "$harness" ] || [ ! -x "$cli" ]; then
    echo "building add_files_harness and clipforge-cli in $build ..." >&2
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" -j"$(nproc)" --target add_files_harness clipforge-cli >/dev/null
fi

# The window reads and writes its settings under the home folder: a private one.
bench_window_home probe-bench
mkdir -p "$work/media"

echo "making $count media files in $work/media ..." >&2
generate() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
generate -f lavfi -i testsrc=size=320x240:rate=15:duration=2 -f lavfi -i sine=frequency=440:duration=2 \
    -c:v mpeg4 -c:a aac -shortest "$work/seed.mp4"
generate -f lavfi -i testsrc=size=176x144:rate=10:duration=3 -f lavfi -i sine=frequency=660:duration=3 \
    -c:v mpeg4 -c:a libvorbis -shortest "$work/seed.mkv"
generate -f lavfi -i sine=frequency=550:duration=1.5 -c:a pcm_s16le "$work/seed.wav"
generate -f lavfi -i sine=frequency=330:duration=2 -c:a aac "$work/seed.m4a"
generate -f lavfi -i sine=frequency=220:duration=2 -c:a libmp3lame "$work/seed.mp3"
seeds=(mp4 mkv wav m4a mp4 mkv mp3)
files=()
for ((i = 0; i < count; i++)); do
    extension="${seeds[i % ${#seeds[@]}]}"
    file="$work/media/clip $i.$extension"
    cp -- "$work/seed.$extension" "$file"
    files+=("$file")
done
# Every side reads the files from the page cache.
cat -- "${files[@]}" >/dev/null

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
best() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'; }
window_seconds() {
    local out
    out="$(CLIPFORGE_PROBE_WORKERS="$1" "$harness" "${files[@]}" 2>/dev/null)"
    local rows
    rows="$(sed -n 's/^[0-9]* ms for \([0-9]*\) rows.*/\1/p' <<<"$out")"
    [ "$rows" = "$count" ] || die "the window listed '${rows}' rows for $count files"
    sed -n 's/.*(\([0-9.]*\) s)$/\1/p' <<<"$out"
}
cli_seconds() {
    local t0 t1
    t0="$(now)"
    CLIPFORGE_PROBE_WORKERS="$1" "$cli" --probe "${files[@]}" >"$work/cli.out"
    t1="$(now)"
    [ "$(wc -l <"$work/cli.out")" -eq "$count" ] || die "clipforge-cli printed a line for fewer than $count files"
    elapsed "$t0" "$t1"
}

# The real window: one private display and one listener for the whole run.
real_window=""
if [ -x "$gui" ] && command -v Xvfb >/dev/null && command -v xev >/dev/null; then
    real_window=yes
    bench_display
else
    echo "the real window is left out: it needs $gui, Xvfb and xev" >&2
fi
# Reads the listener's lines until one starts with $1.
await_event() {
    local line
    while read -r -t 60 line <&4; do
        [[ "$line" == "$1"* ]] && return 0
    done
    die "no $1 came"
}
real_window_seconds() {
    local window t0 t1 line
    rm -f -- "$work/list"
    CLIPFORGE_DEBUG_SOURCE_LIST="$work/list" QT_QPA_PLATFORM=xcb "$gui" >/dev/null 2>&1 &
    window=$!
    await_event MapNotify
    sleep 0.5  # settled: the user presets are read, the first paint is done
    while read -r -t 0.1 line <&4; do :; done
    t0="$(now)"
    QT_QPA_PLATFORM=xcb "$gui" "${files[@]}" >/dev/null 2>&1 || die "the second start failed"
    await_event MapNotify    # the loading window
    await_event UnmapNotify  # and its close
    t1="$(now)"
    for ((i = 0; i < 100; i++)); do [ -s "$work/list" ] && break; sleep 0.05; done
    [ "$(tr -cd '\0' <"$work/list" | wc -c)" -eq "$count" ] || die "the real window listed fewer than $count files"
    kill "$window"; wait "$window" 2>/dev/null || true
    while read -r -t 0.2 line <&4; do :; done
    elapsed "$t0" "$t1"
}

cores="$(nproc)"
load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
# Warm the dynamic loader and the library on every side.
"$cli" --probe "${files[0]}" >/dev/null
mediainfo -- "${files[0]}" >/dev/null

window_pool="" window_one="" cli_pool="" cli_one="" reference="" real_best=""
round_ratios=() real_ratios=()
for ((r = 1; r <= rounds; r++)); do
    t0="$(now)"
    mediainfo -- "${files[@]}" >/dev/null
    t1="$(now)"
    mi="$(elapsed "$t0" "$t1")"
    wp="$(window_seconds "$cores")"
    w1="$(window_seconds 1)"
    cp_="$(cli_seconds "$cores")"
    c1="$(cli_seconds 1)"
    real=""
    if [ -n "$real_window" ]; then
        real="$(real_window_seconds)"
        real_ratios+=("$(awk -v a="$real" -v b="$mi" 'BEGIN { printf "%.3f", a / b }')")
        real_best="$(best "$real" "$real_best")"
    fi
    echo "round $r: mediainfo ${mi} s; window ${wp} s (${cores} threads), ${w1} s (1 thread);" \
         "clipforge-cli --probe ${cp_} s (${cores} threads), ${c1} s (1 thread)${real:+; real window, handed over: ${real} s}"
    round_ratios+=("$(awk -v a="$wp" -v b="$mi" 'BEGIN { printf "%.3f", a / b }')")
    reference="$(best "$mi" "$reference")"
    window_pool="$(best "$wp" "$window_pool")"
    window_one="$(best "$w1" "$window_one")"
    cli_pool="$(best "$cp_" "$cli_pool")"
    cli_one="$(best "$c1" "$cli_one")"
done
load_after="$(cut -d' ' -f1-3 /proc/loadavg)"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2fx", a / b; else print "n/a" }'; }
echo "files: $count; processor cores: $cores; load average before ${load_before}, after ${load_after}"
echo "best of $rounds rounds:"
echo "  mediainfo, all files in one call:        ${reference} s"
echo "  window, ${cores} probe threads:                ${window_pool} s  ratio to mediainfo $(ratio "$window_pool" "$reference") (goal <= 0.6x)"
echo "  window, 1 probe thread:                  ${window_one} s  ratio to mediainfo $(ratio "$window_one" "$reference")"
echo "  clipforge-cli --probe, ${cores} threads:       ${cli_pool} s  ratio to mediainfo $(ratio "$cli_pool" "$reference")"
echo "  clipforge-cli --probe, 1 thread:         ${cli_one} s  ratio to mediainfo $(ratio "$cli_one" "$reference")"
echo "  window, ${cores} threads against 1 thread:     $(ratio "$window_pool" "$window_one")"
median="$(printf '%s\n' "${round_ratios[@]}" | sort -n | awk '{ v[NR] = $1 } END { printf "%.2f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')"
echo "window against mediainfo, median of the rounds' ratios (${round_ratios[*]}): ${median}x (goal <= 0.6x)"
if [ -n "$real_window" ]; then
    median="$(printf '%s\n' "${real_ratios[@]}" | sort -n | awk '{ v[NR] = $1 } END { printf "%.2f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')"
    echo "real window on X, from the handing start to the loading window's close: best ${real_best} s, ratio to mediainfo $(ratio "$real_best" "$reference");" \
         "median of the rounds' ratios (${real_ratios[*]}): ${median}x (goal <= 0.6x)"
fi
