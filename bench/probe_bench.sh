#!/usr/bin/env bash
# Probe benchmark (not a test): 200 small generated media files, probed once by
# `clipforge-cli --probe` with all files in one call, and once by the `mediainfo` program
# started once per file, in the same run. Prints both times and their ratio.
#
# Usage: bench/probe_bench.sh [CLI]   (default $CLIPFORGE_CLI, else build/cli/clipforge-cli)
# Environment: PROBE_BENCH_FILES (default 200), PROBE_BENCH_ROUNDS (default 3; the best round counts).
set -euo pipefail

cli="${1:-${CLIPFORGE_CLI:-build/cli/clipforge-cli}}"
count="${PROBE_BENCH_FILES:-200}"
rounds="${PROBE_BENCH_ROUNDS:-3}"

die() { echo "probe_bench: $*" >&2; exit 2; }
[[ -x "$cli" ]] || die "no clipforge-cli at '$cli' (build the clipforge-cli target or pass its path)"
command -v ffmpeg >/dev/null || die "ffmpeg is not on PATH"
command -v mediainfo >/dev/null || die "the mediainfo program is not on PATH"
[[ "$count" =~ ^[1-9][0-9]*$ ]] || die "PROBE_BENCH_FILES must be a positive number"
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || die "PROBE_BENCH_ROUNDS must be a positive number"

work="$(mktemp -d "${TMPDIR:-/tmp}/probe-bench.XXXXXX")"
work="$(cd -- "$work" && pwd)"
trap 'rm -rf -- "$work"' EXIT

# Three shapes in turn: video with audio (mp4), video with audio (mkv), audio only (wav, m4a).
echo "making $count media files in $work ..."
files=()
for ((i = 0; i < count; i++)); do
    seconds="$(printf '%d.%d' $((1 + i % 3)) $((i % 10)))"
    case $((i % 4)) in
        0) f="$work/clip $i.mp4"
           ffmpeg -nostdin -hide_banner -loglevel error -y \
               -f lavfi -i "testsrc=size=320x240:rate=15:duration=$seconds" \
               -f lavfi -i "sine=frequency=440:duration=$seconds" \
               -c:v mpeg4 -c:a aac -shortest -- "$f" ;;
        1) f="$work/clip $i.mkv"
           ffmpeg -nostdin -hide_banner -loglevel error -y \
               -f lavfi -i "testsrc=size=176x144:rate=10:duration=$seconds" \
               -f lavfi -i "sine=frequency=660:duration=$seconds" \
               -c:v mpeg4 -c:a libvorbis -shortest -- "$f" ;;
        2) f="$work/tone $i.wav"
           ffmpeg -nostdin -hide_banner -loglevel error -y \
               -f lavfi -i "sine=frequency=550:duration=$seconds" -c:a pcm_s16le -- "$f" ;;
        3) f="$work/tone $i.m4a"
           ffmpeg -nostdin -hide_banner -loglevel error -y \
               -f lavfi -i "sine=frequency=330:duration=$seconds" -c:a aac -- "$f" ;;
    esac
    files+=("$f")
done

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }

# Warm the page cache and the dynamic loader for both sides before measuring.
"$cli" --probe "${files[@]}" >/dev/null
mediainfo -- "${files[0]}" >/dev/null

best_cli=""
best_mi=""
for ((r = 1; r <= rounds; r++)); do
    t0="$(now)"
    "$cli" --probe "${files[@]}" >"$work/cli.out"
    t1="$(now)"
    for f in "${files[@]}"; do
        mediainfo -- "$f" >/dev/null
    done
    t2="$(now)"
    cli_s="$(elapsed "$t0" "$t1")"
    mi_s="$(elapsed "$t1" "$t2")"
    echo "round $r: clipforge-cli --probe ${cli_s} s, mediainfo per file ${mi_s} s"
    best_cli="$(awk -v a="$cli_s" -v b="$best_cli" 'BEGIN { print (b == "" || a < b) ? a : b }')"
    best_mi="$(awk -v a="$mi_s" -v b="$best_mi" 'BEGIN { print (b == "" || a < b) ? a : b }')"
done

lines="$(wc -l <"$work/cli.out")"
[[ "$lines" -eq "$count" ]] || die "clipforge-cli printed $lines lines for $count files"
# Every generated file is media: each line must carry a duration text.
empty="$(awk -F'\t' '$2 == ""' "$work/cli.out" | wc -l)"
[[ "$empty" -eq 0 ]] || die "$empty files came back without a duration"

echo "files:                          $count"
echo "clipforge-cli --probe (1 call): ${best_cli} s"
echo "mediainfo (1 call per file):    ${best_mi} s"
awk -v c="$best_cli" -v m="$best_mi" \
    'BEGIN { if (c > 0) printf "ratio (mediainfo / clipforge-cli): %.2fx\n", m / c; else print "ratio: n/a" }'
