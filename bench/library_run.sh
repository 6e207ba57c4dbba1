#!/usr/bin/env bash
# A whole library through clipforge-cli, on files made for the run (not the tests' own):
#
#   bench/library_run.sh [BUILD_DIR]        (default build/release)
#   bench/library_run.sh --make-tree DIR    only makes the folder tree in DIR (to add it
#                                           to the window by hand) and prints its counts
#
# 1. A tree of 200 files, three and four folders deep, with names in Latin letters with
#    accents, Cyrillic, Greek and CJK: 150 short 160x90 clips (MP4, Matroska, WebM, AVI,
#    QuickTime) and songs (MP3, FLAC, M4A, Ogg, WAV; some with cover art), 50 other files
#    (notes, pictures, .nfo, subtitles beside clips, playlists, an empty .mp4, text named
#    .mkv) and two links to a folder above (cycles). It is converted with the H.264 shelf
#    preset, a naming template of every token and --jobs 0, then again into the same
#    output folder. Checked: the outputs mirror the tree under the templated names, the
#    other files are skipped and counted, the cycles give no second output, nothing
#    outside the output folder changes, and the second run overwrites nothing and names
#    its outputs "(1)".
# 2. --watch on a folder: files dropped in, SIGTERM, a restart, more files: nothing is
#    converted twice.
# 3. --start/--end on three clips: the asked length against the one ffprobe counts.
# 4. --loudness broadcast, podcast and music on a mix of speech-like and music-like
#    sound: integrated loudness and true peak as ffmpeg's ebur128 measures them.
# Prints a Markdown report, each check PASS or FAIL; the exit status is 1 when one fails.
set -uo pipefail
cd "$(dirname "$0")/.."
. bench/common.sh
export LC_ALL=C.UTF-8  # names are compared and sorted as bytes, as the folder scan does

die() { echo "library_run: $*" >&2; exit 2; }
for tool in ffmpeg ffprobe sha256sum; do
    command -v "$tool" >/dev/null || die "$tool is missing: run scripts/install-deps.sh"
done

# ---------------------------------------------------------------------------------------
# The tree.

# Words of the names, in three scripts (and a fourth).
words=("Été à Noël" "Crème brûlée" "Ночная смена" "Ёлка у дома" "Καλοκαίρι" "Ταξίδι στη Σάμο"
       "花火大会" "夏の思い出" "Café façade" "Über Größe")
video_folders=("Séries/Saison 1 – Été" "Séries/Saison 1 – Été/Bonus" "Séries/Saison 2 — Noël à Québec"
               "Фильмы/Лето 2024/Дача" "Фильмы/Лето 2024/Дача/Ночь" "Ταινίες/Καλοκαίρι"
               "動画/旅行/京都/金閣寺" "動画/旅行/大阪" ".")
audio_folders=("Musique/Chansons françaises/Édith" "Музыка/Альбомы" "音楽/アルバム/夏" "Μουσική" ".")

# Seeds: every container and format at three lengths, songs with and without cover art.
make_seeds() {
    local seeds=$1 d
    mkdir -p "$seeds"
    ff -f lavfi -i "testsrc2=size=320x320:rate=1:duration=1" -frames:v 1 "$seeds/cover.jpg"
    for d in 0.5 0.75 1; do
        local v=(-f lavfi -i "testsrc2=size=160x90:rate=25:duration=$d")
        local a=(-f lavfi -i "sine=frequency=330:sample_rate=44100:duration=$d")
        ff "${v[@]}" "${a[@]}" -c:v libx264 -preset ultrafast -c:a aac -shortest "$seeds/v$d.mp4"
        ff "${v[@]}" "${a[@]}" -c:v mpeg4 -c:a libvorbis -shortest "$seeds/v$d.mkv"
        ff "${v[@]}" "${a[@]}" -c:v libvpx -b:v 300k -c:a libopus -shortest "$seeds/v$d.webm"
        ff "${v[@]}" "${a[@]}" -c:v mpeg4 -c:a libmp3lame -shortest "$seeds/v$d.avi"
        ff "${v[@]}" "${a[@]}" -c:v libx264 -preset ultrafast -c:a aac -shortest "$seeds/v$d.mov"
        ff "${a[@]}" -c:a libmp3lame "$seeds/a$d.mp3"
        ff "${a[@]}" -c:a flac "$seeds/a$d.flac"
        ff "${a[@]}" -c:a aac "$seeds/a$d.m4a"
        ff "${a[@]}" -c:a libvorbis "$seeds/a$d.ogg"
        ff "${a[@]}" -c:a pcm_s16le "$seeds/a$d.wav"
        ff -i "$seeds/a$d.mp3" -i "$seeds/cover.jpg" -map 0 -map 1 -c copy -id3v2_version 3 \
            -disposition:v attached_pic "$seeds/c$d.mp3"
        ff -i "$seeds/a$d.flac" -i "$seeds/cover.jpg" -map 0 -map 1 -c copy -disposition:v attached_pic \
            "$seeds/c$d.flac"
        ff -i "$seeds/a$d.m4a" -i "$seeds/cover.jpg" -map 0 -map 1 -c copy -disposition:v attached_pic \
            "$seeds/c$d.m4a"
    done
}

relative() { [ "$1" = . ] && printf '%s' "$2" || printf '%s/%s' "$1" "$2"; }

# make_tree ROOT SEEDS: writes the tree, and ROOT/../media.list (its media files, relative,
# with "video" or "audio") and ROOT/../other.count.
make_tree() {
    local root=$1 seeds=$2 i folder name ext d kind
    local lengths=(0.5 0.75 1)
    local vexts=(mp4 mkv webm avi mov) aexts=(mp3 flac m4a ogg wav)
    : >"$root.media"
    local other=0
    mkdir -p "$root"
    for folder in "${video_folders[@]}" "${audio_folders[@]}"; do mkdir -p "$root/$folder"; done
    # 90 clips, 18 of each container.
    for ((i = 0; i < 90; i++)); do
        folder="${video_folders[i % ${#video_folders[@]}]}"
        ext="${vexts[i % 5]}" d="${lengths[i % 3]}"
        name="${words[i % ${#words[@]}]} $i"
        cp "$seeds/v$d.$ext" "$root/$folder/$name.$ext"
        printf 'video\t%s\n' "$(relative "$folder" "$name.$ext")" >>"$root.media"
        # Subtitles beside every sixth clip.
        if ((i % 6 == 0)); then
            printf '1\n00:00:00,000 --> 00:00:00,500\n%s\n' "$name" >"$root/$folder/$name.srt"
            other=$((other + 1))
        fi
    done
    # 60 songs, 12 of each format; every third MP3, FLAC and M4A with cover art.
    for ((i = 0; i < 60; i++)); do
        folder="${audio_folders[i % ${#audio_folders[@]}]}"
        ext="${aexts[i % 5]}" d="${lengths[i % 3]}"
        kind=a
        [[ $ext =~ ^(mp3|flac|m4a)$ ]] && ((i % 3 == 0)) && kind=c
        name="${words[(i + 3) % ${#words[@]}]} – chanson $i"
        cp "$seeds/$kind$d.$ext" "$root/$folder/$name.$ext"
        printf 'audio\t%s\n' "$(relative "$folder" "$name.$ext")" >>"$root.media"
    done
    # The other files (15 subtitles so far): notes, pictures, .nfo, playlists, and files
    # with a media name and no media in them.
    local all=("${video_folders[@]}" "${audio_folders[@]}")
    for ((i = 0; i < 10; i++)); do
        echo "note $i" >"$root/${all[i % ${#all[@]}]}/lisez-moi $i – заметка.txt"; other=$((other + 1))
    done
    for ((i = 0; i < 10; i++)); do
        cp "$seeds/cover.jpg" "$root/${all[(i + 4) % ${#all[@]}]}/folder $i 表紙.jpg"; other=$((other + 1))
    done
    for ((i = 0; i < 8; i++)); do
        echo "<movie><title>$i</title></movie>" >"$root/${video_folders[i]}/info $i.nfo"; other=$((other + 1))
    done
    for ((i = 0; i < 3; i++)); do
        printf '#EXTM3U\n' >"$root/${audio_folders[i]}/liste $i.m3u"; other=$((other + 1))
    done
    for ((i = 0; i < 2; i++)); do
        : >"$root/${video_folders[i + 3]}/vide $i.mp4"; other=$((other + 1))
        echo "not a film" >"$root/${video_folders[i + 5]}/texte $i.mkv"; other=$((other + 1))
    done
    # Cycles: links to folders above.
    ln -s ../../.. "$root/Фильмы/Лето 2024/Дача/Ночь/↑ наверх"
    ln -s ../../../.. "$root/動画/旅行/京都/金閣寺/ルートへ"
    echo "$other" >"$root.other"
}

if [ "${1:-}" = --make-tree ]; then
    [ -n "${2:-}" ] || die "--make-tree needs a folder"
    target=$(realpath -m -- "$2")
    [ -e "$target" ] && die "$target exists"
    scratch=$(mktemp -d)
    make_seeds "$scratch" && make_tree "$target" "$scratch"
    echo "$target: $(wc -l <"$target.media") media files, $(cat "$target.other") other files"
    rm -rf -- "$scratch" "$target.media" "$target.other"
    exit 0
fi

build=$(realpath -m -- "${1:-build/release}")
bench_build_cli "$build"
bench_need "$build" cli/clipforge-cli engine/cfengine
cli="$build/cli/clipforge-cli"
bench_home library-run "$build/engine/cfengine"
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$TMPDIR"
chmod 700 "$XDG_RUNTIME_DIR"

report=()
failures=0
# check NAME OK DETAIL: one line of the report.
check() {
    local verdict=PASS
    [ "$2" = 1 ] || { verdict=FAIL; failures=$((failures + 1)); }
    report+=("| $1 | $verdict | $3 |")
}

echo "making the tree ..." >&2
make_seeds "$work/seeds"
tree="$work/library"
make_tree "$tree" "$work/seeds"
media_count=$(wc -l <"$tree.media")
other_count=$(cat "$tree.other")
declare -A kind_of
while IFS=$'\t' read -r kind rel; do kind_of["$tree/$rel"]=$kind; done <"$tree.media"

preset=1000
preset_name=$("$cli" --list-presets 2>/dev/null | awk -F'\t' -v id="$preset" '$1 == id { print $2 }')
[ -n "$preset_name" ] || die "no preset $preset"
# The preset's short name, as {preset} gives it: without the "(...)" ending, blanks as '-'.
short=$(sed -e 's/ ([^()]*)$//' -e 's/[ \/]/-/g' <<<"$preset_name")
template='{folder}/{counter:3} {name} {size} {preset} {date}'

# The media files in the order the batch takes them: names in byte order, a folder's
# files and folders as they come; a link to a folder above is not read again.
in_order() {
    local entry
    for entry in "$1"/*; do
        if [ -d "$entry" ]; then
            [ -L "$entry" ] || in_order "$entry"
        elif [ -n "${kind_of[$entry]:-}" ]; then
            printf '%s\n' "$entry"
        fi
    done
}
mapfile -t ordered < <(in_order "$tree")

# expected_outputs OUT DATE SUFFIX: the output path of every media file, in order.
expected_outputs() {
    local out=$1 date=$2 suffix=$3 i=0 source rel folder name size
    for source in "${ordered[@]}"; do
        i=$((i + 1))
        rel=${source#"$tree"/}
        folder="" ; [[ $rel == */* ]] && folder="${rel%/*}/"
        name=${rel##*/}; name=${name%.*}
        size=""; [ "${kind_of[$source]}" = video ] && size=160x90
        printf '%s/%s%03d %s %s %s %s%s.mp4\n' "$out" "$folder" "$i" "$name" "$size" "$short" "$date" "$suffix"
    done
}
# Everything under the work folder but FOLDER, with size and modification time (not that
# of TMPDIR itself: the engine works in a folder of its own there and removes it).
state_outside() {
    (cd "$work" && find . \( -path "./${1#"$work"/}" -o -path "./${notes#"$work"/}" \) -prune -o \
        -path "./${TMPDIR#"$work"/}" -printf '%p\t%y\n' -o -printf '%p\t%y\t%s\t%T@\t%l\n' | sort)
}
outputs_in() { find "$1" -type f ! -name '.*' | sort; }

# --- 1. the tree, twice into the same folder -------------------------------------------
out="$work/out" notes="$work/notes"
mkdir -p "$out" "$notes"
state_outside "$out" >"$notes/before.state"
date1=$(date +%F)
echo "converting $media_count files ($other_count others in the tree) ..." >&2
start=$(date +%s.%N)
"$cli" --preset "$preset" --output "$out" --name-template "$template" --jobs 0 "$tree" \
    >"$notes/run1.out" 2>"$notes/run1.err"
status1=$?
seconds1=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
expected_outputs "$out" "$date1" "" | sort >"$notes/expected1"
outputs_in "$out" >"$notes/actual1"

check "first run ends with status 0" "$((status1 == 0))" "status $status1, ${seconds1} s for $media_count files, --jobs 0"
folders_line=$(grep -o 'from the folders: .*' "$notes/run1.err" | head -1)
want_line="from the folders: $media_count media files, $other_count other files skipped"
check "other files skipped and counted" "$([ "$folders_line" = "$want_line" ] && echo 1 || echo 0)" \
    "tree: $media_count media, $other_count others; CLI: \"${folders_line:-no line}\""
missing=$(comm -23 "$notes/expected1" "$notes/actual1" | wc -l)
extra=$(comm -13 "$notes/expected1" "$notes/actual1" | wc -l)
check "outputs mirror the tree with templated names" "$((missing == 0 && extra == 0))" \
    "$(wc -l <"$notes/actual1") outputs, $missing expected missing, $extra unexpected; e.g. \`$(sed -n 5p "$notes/expected1" | sed "s|^$out/||")\`"
if [ "$missing" != 0 ] || [ "$extra" != 0 ]; then
    { echo "missing:"; comm -23 "$notes/expected1" "$notes/actual1" | head; echo "unexpected:"; comm -13 "$notes/expected1" "$notes/actual1" | head; } >&2
fi
# The links lead to folders read already: nothing of them in the output, no file twice.
through_links=$(grep -c -e '↑ наверх' -e 'ルートへ' "$notes/actual1")
check "link cycles followed once" "$((through_links == 0 && extra == 0))" \
    "outputs under a link's name: $through_links; outputs beyond one per media file: $extra"
unplayable=0 wrong_kind=0
while IFS= read -r file; do
    streams=$(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 "$file" 2>/dev/null | sort -u | tr '\n' ' ')
    case "$streams" in
        "audio video ") [[ $file == *" 160x90 "* ]] || wrong_kind=$((wrong_kind + 1)) ;;
        "audio ") [[ $file == *"  $short "* ]] || wrong_kind=$((wrong_kind + 1)) ;;
        *) unplayable=$((unplayable + 1)) ;;
    esac
done <"$notes/actual1"
check "every output plays, clips with picture, songs without" "$((unplayable + wrong_kind == 0))" \
    "$unplayable without sound or unreadable, $wrong_kind of the wrong kind (ffprobe)"

# The second run: same command, same folder.
(cd "$out" && find . -type f -printf '%p\t%s\t%T@\n' | sort) >"$notes/stamps1"
(cd "$out" && find . -type f -print0 | sort -z | xargs -0 sha256sum) >"$notes/sums1"
date2=$(date +%F)
echo "converting again into the same folder ..." >&2
"$cli" --preset "$preset" --output "$out" --name-template "$template" --jobs 0 "$tree" \
    >"$notes/run2.out" 2>"$notes/run2.err"
status2=$?
(cd "$out" && find . -type f -printf '%p\t%s\t%T@\n' | sort) >"$notes/stamps2"
kept_stamps=$(comm -23 "$notes/stamps1" "$notes/stamps2" | wc -l)
kept_sums=$( (cd "$out" && sha256sum --quiet -c "$notes/sums1" 2>&1) | wc -l)
check "second run ends with status 0" "$((status2 == 0))" "status $status2"
check "second run overwrote nothing" "$((kept_stamps == 0 && kept_sums == 0))" \
    "$(wc -l <"$notes/stamps1") first-run files: $kept_stamps with another size or mtime, $kept_sums with other bytes"
{ cat "$notes/expected1"; expected_outputs "$out" "$date2" "(1)"; } | sort >"$notes/expected2"
outputs_in "$out" >"$notes/actual2"
missing2=$(comm -23 "$notes/expected2" "$notes/actual2" | wc -l)
extra2=$(comm -13 "$notes/expected2" "$notes/actual2" | wc -l)
check "second run's outputs named \"(1)\" beside the first" "$((missing2 == 0 && extra2 == 0))" \
    "$(wc -l <"$notes/actual2") files, $missing2 expected missing, $extra2 unexpected; e.g. \`$(expected_outputs "$out" "$date2" "(1)" | sed -n 5p | sed "s|^$out/||")\`"
[ "$missing2" = 0 ] && [ "$extra2" = 0 ] ||
    { comm -23 "$notes/expected2" "$notes/actual2" | head; comm -13 "$notes/expected2" "$notes/actual2" | head; } >&2

state_outside "$out" >"$notes/after.state"
changed=$(diff "$notes/before.state" "$notes/after.state" | grep -c '^[<>]')
check "nothing written outside the output folder (both runs)" "$((changed == 0))" \
    "$changed entries made, changed or removed under HOME, the XDG folders, TMPDIR and the tree (of $(wc -l <"$notes/before.state"))"
[ "$changed" = 0 ] || diff "$notes/before.state" "$notes/after.state" | head >&2

leftovers=$(find "$out" -name '.*' | wc -l)
check "no markers or partial files left in the output" "$((leftovers == 0))" "$leftovers hidden entries in the output tree"

# --- 2. watching a folder, with a restart ----------------------------------------------
watch_in="$work/incoming" watch_out="$work/watched"
mkdir -p "$watch_in/Путешествие" "$watch_out"
record="$watch_out/.clipforge-watch.json"
# entries RESULT: how many sources the record holds with that result.
entries() { [ -f "$record" ] && grep -o "\"result\": *\"$1\"" "$record" | wc -l || echo 0; }
watcher=""
start_watch() {
    "$cli" --watch "$watch_in" --preset "$preset" --output "$watch_out" --settle 1 --jobs 0 >"$notes/$1.out" 2>"$notes/$1.err" &
    watcher=$!
}
# wait_for CONVERTED SKIPPED: until the record holds them, at most 120 s.
wait_for() {
    local deadline=$((SECONDS + 120))
    while [ "$(entries converted)" -lt "$1" ] || [ "$(entries skipped)" -lt "$2" ]; do
        [ "$SECONDS" -lt "$deadline" ] && kill -0 "$watcher" 2>/dev/null || return 1
        sleep 0.2
    done
}
stop_watch() {
    kill -TERM "$watcher"
    wait "$watcher"
}
echo "watching a folder ..." >&2
start_watch watch1
sleep 1  # the watch is set up; files come while it runs
cp "$work/seeds/v1.mp4" "$watch_in/Été 1.mp4"
cp "$work/seeds/c1.mp3" "$watch_in/Путешествие/песня 2.mp3"
cp "$work/seeds/v0.75.mkv" "$watch_in/夏 3.mkv"
echo "no media" >"$watch_in/notes.txt"
wait_for 3 1; came1=$?
stop_watch; watch_status1=$?
start_watch watch2
sleep 1
cp "$work/seeds/v0.5.webm" "$watch_in/Путешествие/Ταξίδι 4.webm"
cp "$work/seeds/a1.flac" "$watch_in/chanson 5.flac"
wait_for 5 1; came2=$?
stop_watch; watch_status2=$?
converting1=$(grep -c '^clipforge-cli: converting ' "$notes/watch1.err")
converting2=$(grep -c '^clipforge-cli: converting ' "$notes/watch2.err")
watch_outputs=$(outputs_in "$watch_out" | wc -l)
doubled=$(outputs_in "$watch_out" | grep -c '([0-9]*)\.mp4$')
check "watch: files dropped in are converted, SIGTERM exits 0" \
    "$((came1 == 0 && watch_status1 == 0 && converting1 == 3))" \
    "first watch: $converting1 converted of 3 media files and 1 text file, status $watch_status1"
check "watch: after a restart nothing is converted twice" \
    "$((came2 == 0 && watch_status2 == 0 && converting2 == 2 && watch_outputs == 5 && doubled == 0))" \
    "second watch: $converting2 converted (the 2 new), status $watch_status2; $watch_outputs outputs for 5 media files, $doubled named \"(N)\""

# --- 3. trimming -------------------------------------------------------------------------
echo "trimming ..." >&2
ff -f lavfi -i testsrc2=size=320x180:rate=25:duration=10 -f lavfi -i sine=frequency=500:duration=10 \
    -c:v libx264 -preset ultrafast -c:a aac -shortest "$work/trim 25.mp4"
ff -f lavfi -i testsrc2=size=320x180:rate=30000/1001:duration=10 -f lavfi -i sine=frequency=500:duration=10 \
    -c:v mpeg4 -q:v 4 -c:a libvorbis -shortest "$work/trim 29.97.mkv"
ff -f lavfi -i testsrc2=size=320x180:rate=24:duration=10 -f lavfi -i sine=frequency=500:duration=10 \
    -c:v libvpx -b:v 500k -c:a libopus -shortest "$work/trim 24.webm"
trim_rows=()
seconds_of() { awk -v t="$1" 'BEGIN { n = split(t, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; printf "%.6f", s }'; }
trim_one() {
    local source=$1 from=$2 to=$3 folder="$work/trimmed/${1##*/}" rate frames measured asked diff status
    mkdir -p "$folder"
    "$cli" --preset "$preset" --output "$folder" --start "$from" --end "$to" "$source" >/dev/null 2>"$folder.err"
    status=$?
    local output=$(outputs_in "$folder" | head -1)
    rate=$(ffprobe -v error -select_streams v:0 -show_entries stream=avg_frame_rate -of csv=p=0 "$output" 2>/dev/null)
    frames=$(ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames -of csv=p=0 "$output" 2>/dev/null)
    local fmt=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$output" 2>/dev/null)
    read -r asked measured diff < <(awk -v a="$(seconds_of "$from")" -v b="$(seconds_of "$to")" -v r="$rate" -v f="${frames:-0}" \
        'BEGIN { split(r, q, "/"); fps = q[1] / (q[2] ? q[2] : 1); printf "%.3f %.3f %.2f\n", b - a, f / fps, f - (b - a) * fps }')
    local ok
    ok=$(awk -v d="$diff" -v s="$status" 'BEGIN { print (s == 0 && d <= 1 && d >= -1) ? 1 : 0 }')
    check "trim ${source##*/} --start $from --end $to" "$ok" \
        "asked ${asked} s, measured ${measured} s (${frames:-?} frames at $rate; container ${fmt:-?} s), ${diff} frames off"
}
trim_one "$work/trim 25.mp4" 1.5 4
trim_one "$work/trim 29.97.mkv" 2.2 7.7
trim_one "$work/trim 24.webm" 00:00:03.125 00:00:05.5

# --- 4. loudness -------------------------------------------------------------------------
echo "loudness ..." >&2
# Plucked chords and a bass under a speech-like voice (pink noise in the voice's band, in
# syllables and pauses), about -30 LUFS: every target raises it.
ff -f lavfi -i "aevalsrc=exprs='0.22*(sin(2*PI*220*t)+0.6*sin(2*PI*277.18*t)+0.5*sin(2*PI*329.63*t)+0.3*sin(2*PI*110*t))*exp(-4*mod(t,0.5))*(0.6+0.4*sin(2*PI*0.13*t))':s=44100:d=20" \
    -f lavfi -i "anoisesrc=color=pink:amplitude=0.6:duration=20:sample_rate=44100:seed=7,highpass=f=250,lowpass=f=3500,volume='0.08+0.92*gt(sin(2*PI*3.7*t)*sin(2*PI*0.31*t+1),0.15)':eval=frame" \
    -filter_complex "[0][1]amix=inputs=2:normalize=0,volume=0.4,aformat=channel_layouts=stereo" -c:a pcm_s16le "$work/talk and music.wav"
# measure FILE: "I TP" (LUFS, dBTP) from ebur128.
measure() {
    ffmpeg -hide_banner -nostats -nostdin -i "$1" -filter_complex ebur128=peak=true -f null - 2>&1 |
        awk '/Summary:/ { s = 1 } s && /^ *I:/ { i = $2 } s && /True peak:/ { t = 1 } t && /^ *Peak:/ { p = $2; t = 0 } END { print i, p }'
}
read -r source_i source_tp < <(measure "$work/talk and music.wav")
for target in broadcast:-23 podcast:-16 music:-14; do
    name=${target%%:*} lufs=${target#*:}
    folder="$work/loud/$name"
    mkdir -p "$folder"
    "$cli" --preset 1006 --loudness "$name" --output "$folder" "$work/talk and music.wav" >/dev/null 2>"$folder.err"
    status=$?
    output=$(outputs_in "$folder" | head -1)
    read -r got tp < <(measure "$output")
    diff=$(awk -v a="${got:-0}" -v b="$lufs" 'BEGIN { printf "%+.1f", a - b }')
    ok=$(awk -v s="$status" -v g="$got" -v d="$diff" -v p="$tp" 'BEGIN { print (s == 0 && g != "" && d <= 1 && d >= -1 && p + 0 <= -1) ? 1 : 0 }')
    check "loudness $name ($lufs LUFS), AAC" "$ok" "measured I ${got:-?} LUFS (${diff} LU), true peak ${tp:-?} dBTP; source I $source_i LUFS, TP $source_tp dBTP"
done

# --- the report --------------------------------------------------------------------------
echo "## Library run: $(git rev-parse --abbrev-ref HEAD 2>/dev/null) $(git rev-parse --short HEAD 2>/dev/null), $(date -u '+%F %H:%M UTC')"
echo
echo "Preset \"$preset_name\", template \`$template\`, $(nproc) processors."
echo
echo "| check | result | detail |"
echo "|---|---|---|"
printf '%s\n' "${report[@]}"
echo
if [ "$failures" = 0 ]; then echo "All ${#report[@]} checks passed."; else echo "$failures of ${#report[@]} checks failed."; fi
[ "$failures" = 0 ]
