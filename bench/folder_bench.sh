#!/usr/bin/env bash
# Lists a folder of 10,000 files in the real window, against mediainfo over the same tree.
#
#   bench/folder_bench.sh [BUILD_DIR]
#
# Makes a tree of FOLDER_BENCH_FILES files (default 10000) in 50 folders: nine in ten are
# copies of five small media files (MP4, Matroska, WAV, M4A, MP3), the rest empty text
# files. Then, in interleaved pairs (FOLDER_BENCH_ROUNDS, default 3), both pinned with
# taskset to 4 cores (FOLDER_BENCH_CPUS, default 0-3):
#   - the window: `clipforge DIR` on a private Xvfb display, the whole process, from its
#     start until the list it writes (CLIPFORGE_DEBUG_SOURCE_LIST) holds every media file;
#   - the reference: one `find DIR -type f | xargs mediainfo` run.
# Prints each pair, and the ratio of the medians. After the last round it keeps the
# window with the folder added as a screenshot (`import -window root`) at
# FOLDER_BENCH_SHOT (default BUILD_DIR/folder_window.png).
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
root=$(pwd)
build=$(realpath -m -- "${1:-$root/build/release}")
count="${FOLDER_BENCH_FILES:-10000}"
rounds="${FOLDER_BENCH_ROUNDS:-3}"
cpus="${FOLDER_BENCH_CPUS:-0-3}"
shot="$(realpath -m -- "${FOLDER_BENCH_SHOT:-$build/folder_window.png}")"

die() { echo "folder_bench: $*" >&2; exit 2; }
for tool in ffmpeg mediainfo Xvfb xev taskset import; do
    command -v "$tool" >/dev/null || die "$tool is missing: run scripts/install-deps.sh"
done
[[ "$count" =~ ^[1-9][0-9]*$ ]] || die "FOLDER_BENCH_FILES must be a positive number"
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || die "FOLDER_BENCH_ROUNDS must be a positive number"
gui="$build/app/clipforge"
if [ ! -x "$gui" ]; then
    echo "building clipforge in $build ..." >&2
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" -j4 --target clipforge cfengine >/dev/null
fi

bench_window_home folder-bench
bench_display
tree="$work/library"
echo "making $count files in $tree ..." >&2
ff -f lavfi -i testsrc=size=160x120:rate=10:duration=1 -f lavfi -i sine=duration=1 -c:v mpeg4 -c:a aac \
    -shortest "$work/seed.mp4"
ff -f lavfi -i testsrc=size=160x120:rate=10:duration=1 -f lavfi -i sine=duration=1 -c:v mpeg4 -c:a libvorbis \
    -shortest "$work/seed.mkv"
ff -f lavfi -i sine=duration=1 -c:a pcm_s16le "$work/seed.wav"
ff -f lavfi -i sine=duration=1 -c:a aac "$work/seed.m4a"
ff -f lavfi -i sine=duration=1 -c:a libmp3lame "$work/seed.mp3"
seeds=(mp4 mkv wav m4a mp3)
media=0
for ((f = 0; f < 50; f++)); do mkdir -p "$tree/part $f"; done
for ((i = 0; i < count; i++)); do
    folder="$tree/part $((i % 50))"
    if ((i % 10 == 9)); then
        : >"$folder/note $i.txt"
    else
        extension="${seeds[i % ${#seeds[@]}]}"
        cp "$work/seed.$extension" "$folder/clip $i.$extension"
        media=$((media + 1))
    fi
done

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
listed() { [ -f "$work/list" ] && tr -cd '\0' <"$work/list" | wc -c || echo 0; }

window_seconds() {
    local window t0 t1
    rm -f -- "$work/list"
    t0="$(now)"
    CLIPFORGE_DEBUG_SOURCE_LIST="$work/list" QT_QPA_PLATFORM=xcb taskset -c "$cpus" "$gui" "$tree" >/dev/null 2>&1 &
    window=$!
    while [ "$(listed)" -lt "$media" ]; do
        kill -0 "$window" 2>/dev/null || die "the window ended before its list was complete"
        sleep 0.02
    done
    t1="$(now)"
    if [ "${1:-}" = shot ]; then
        sleep 0.5  # the last rows painted, the notice shown
        import -window root "$shot"
    fi
    kill "$window"; wait "$window" 2>/dev/null || true
    elapsed "$t0" "$t1"
}
mediainfo_seconds() {
    local t0 t1
    t0="$(now)"
    (cd "$tree" && find "$tree" -type f -print0 | taskset -c "$cpus" xargs -0 mediainfo >/dev/null 2>&1)
    t1="$(now)"
    elapsed "$t0" "$t1"
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Warm the file cache and both programs once.
mediainfo_seconds >/dev/null
window_seconds >/dev/null
windows=() references=()
for ((r = 1; r <= rounds; r++)); do
    mode=""
    [ "$r" -eq "$rounds" ] && mode=shot
    if ((r % 2)); then
        w="$(window_seconds "$mode")"; m="$(mediainfo_seconds)"
    else
        m="$(mediainfo_seconds)"; w="$(window_seconds "$mode")"
    fi
    windows+=("$w") references+=("$m")
    echo "pair $r: window ${w} s, find | xargs mediainfo ${m} s"
done
mw="$(median "${windows[@]}")" mm="$(median "${references[@]}")"
echo "$count files ($media media) on cores $cpus: window median ${mw} s, mediainfo median ${mm} s," \
     "ratio $(awk -v a="$mw" -v b="$mm" 'BEGIN { printf "%.2f", a / b }')x"
echo "screenshot of the window with the folder added: $shot"
