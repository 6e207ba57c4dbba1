#!/usr/bin/env bash
# What happens to the traits of real files: makes one file per trait (a phone clip turned
# upright, anamorphic DVD, 5.1(side), cover art, several tracks, interlace, HDR10, VFR,
# a lowered frame rate, Ogg tags), converts each through two builds of clipforge-cli and
# through HandBrakeCLI, reads the outputs with ffprobe and prints a Markdown table:
# trait | measure | BEFORE | AFTER | HandBrakeCLI.
#
#   bench/traits_table.sh BEFORE_BUILD AFTER_BUILD
#
# Each build holds cli/clipforge-cli and engine/cfengine (bench_build_cli makes them).
# HandBrakeCLI (Debian's handbrake-cli) is optional; without it its column says "-".
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"

bench_two_builds "$@"
command -v mkvmerge >/dev/null || { echo "mkvmerge (mkvtoolnix) is needed" >&2; exit 2; }
hb=$(command -v HandBrakeCLI || true)

work=$(mktemp -d "${TMPDIR:-/tmp}/clipforge-traits-XXXXXX")
trap 'rm -rf -- "$work"' EXIT
src="$work/src"
mkdir -p "$src"

# --- the files -----------------------------------------------------------------------
# Film-like pictures (not test bars) at real sizes, a few seconds each.
# Lifted above black, so that bars added around it show where the picture ends.
pic() { echo "mandelbrot=size=$1:rate=${2:-25},lutyuv=y=val*0.7+60"; }
tone() { echo "sine=frequency=440:sample_rate=48000:duration=$1"; }

ff -f lavfi -i "$(pic 1920x1080 30)" -f lavfi -i "$(tone 4)" -t 4 -c:v libx264 -preset veryfast \
   -pix_fmt yuv420p -c:a aac "$work/landscape.mp4"
ff -i "$work/landscape.mp4" -metadata:s:v:0 rotate=90 -c copy "$src/portrait.mp4"

ff -f lavfi -i "$(pic 720x576)" -f lavfi -i "$(tone 4)" -t 4 -vf setsar=64/45 -target pal-dvd \
   -aspect 16:9 "$src/anamorphic-pal.mpg"

ff -f lavfi -i "$(pic 640x360)" -f lavfi -i "sine=f=300:d=4,aformat=channel_layouts=mono" -t 4 \
   -filter_complex "[1:a]asplit=6[a][b][c][d][e][f];[a][b][c][d][e][f]join=inputs=6:channel_layout=5.1(side)[s]" \
   -map 0:v -map "[s]" -c:v libx264 -preset veryfast -c:a ac3 "$src/surround-side.mkv"

ff -f lavfi -i "color=c=orange:s=300x300" -frames:v 1 "$work/cover.png"
# A song: chords over pink noise, as music is, not one pure tone.
ff -f lavfi -i "anoisesrc=color=pink:amplitude=0.15:duration=5:sample_rate=44100" \
   -f lavfi -i "sine=f=220:d=5:sample_rate=44100" -f lavfi -i "sine=f=277:d=5:sample_rate=44100" \
   -filter_complex "[0][1][2]amix=inputs=3,tremolo=f=2,aformat=channel_layouts=stereo" "$work/song.wav"
ff -i "$work/song.wav" -i "$work/cover.png" -map 0 -map 1 -c:a flac -disposition:v attached_pic \
   -metadata title="Über Song" -metadata artist="Ärzte" "$src/song.flac"

# Two sound tracks (Japanese, the default, and English), SRT and ASS subtitles,
# chapters and a font.
ff -f lavfi -i "$(pic 640x360)" -t 4 -c:v libx264 -preset veryfast "$work/v.mkv"
ff -f lavfi -i "sine=f=330:d=4" -c:a aac "$work/a-jpn.m4a"
ff -f lavfi -i "sine=f=550:d=4" -c:a aac "$work/a-eng.m4a"
printf '1\n00:00:00,200 --> 00:00:03,500\nHello, world\n' >"$work/eng.srt"
cat >"$work/jpn.ass" <<'EOF'
[Script Info]
ScriptType: v4.00+
[V4+ Styles]
Format: Name, Fontname, Fontsize, PrimaryColour, OutlineColour, BorderStyle, Outline, Alignment
Style: Default,DejaVu Sans,28,&H00FFFFFF,&H00000000,1,2,2
[Events]
Format: Layer, Start, End, Style, Text
Dialogue: 0,0:00:00.20,0:00:03.50,Default,こんにちは
EOF
printf 'CHAPTER01=00:00:00.000\nCHAPTER01NAME=Anfang\nCHAPTER02=00:00:02.000\nCHAPTER02NAME=Schluss\n' \
    >"$work/chapters.txt"
mkvmerge -q -o "$src/tracks.mkv" --chapters "$work/chapters.txt" \
    --attachment-mime-type font/ttf --attach-file /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf \
    "$work/v.mkv" \
    --language 0:jpn --track-name 0:日本語 --default-track-flag 0:yes "$work/a-jpn.m4a" \
    --language 0:eng --track-name 0:English --default-track-flag 0:no "$work/a-eng.m4a" \
    --language 0:eng "$work/eng.srt" --language 0:jpn "$work/jpn.ass"

# 1080i: two fields per frame, top first, that differ (moving picture at 50 fields/s).
ff -f lavfi -i "$(pic 1920x1080 50)" -f lavfi -i "$(tone 5)" -t 5 \
   -vf "tinterlace=interleave_top,setfield=tff" -c:v libx264 -preset veryfast -flags +ilme+ildct \
   -x264-params tff=1 -c:a aac "$src/interlaced.mkv"

ff -f lavfi -i "$(pic 1280x720)" -f lavfi -i "$(tone 3)" -t 3 -c:v libx265 -preset ultrafast \
   -pix_fmt yuv420p10le -color_primaries bt2020 -color_trc smpte2084 -colorspace bt2020nc \
   -x265-params "log-level=error:hdr10=1:master-display=G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,50):max-cll=1000,400" \
   -c:a aac "$src/hdr10.mkv"

# A phone's variable frame rate (frames 1/30 s or 1/15 s apart), and a clip whose
# picture starts 21 ms after its sound.
ff -f lavfi -i "$(pic 1280x720 30)" -f lavfi -i "$(tone 6)" -t 6 \
   -vf "select='not(eq(mod(n\,7)\,3))'" -fps_mode vfr -c:v libx264 -preset veryfast -c:a aac "$src/vfr.mp4"
ff -f lavfi -i "$(pic 1280x720 30)" -f lavfi -i "$(tone 6)" -t 6 -c:v libx264 -preset veryfast \
   -c:a aac "$work/even.mp4"
ff -itsoffset 0.021 -i "$work/even.mp4" -i "$work/even.mp4" -map 0:v -map 1:a -c copy "$src/late-video.mp4"

# 30 fps with a white frame and a beep both at 2.000 s, for the sync of a lowered rate.
ff -f lavfi -i "color=black:s=640x480:r=30:d=4" -f lavfi -i "anullsrc=r=48000:cl=mono:d=4" \
   -f lavfi -i "sine=f=1000:r=48000:d=0.1" \
   -filter_complex "[0:v]drawbox=c=white:t=fill:enable='between(n,60,61)'[v];[2:a]adelay=2000[b];[1:a][b]amix=normalize=0[a]" \
   -map "[v]" -map "[a]" -t 4 -c:v libx264 -preset veryfast -c:a aac "$src/flash-beep.mp4"

ff -f lavfi -i "$(tone 5)" -c:a libopus -metadata title="Ünïcode title" -metadata artist="Björk" \
   "$src/tagged.opus"

# --- converting -------------------------------------------------------------------------
# convert WHICH(0|1) PRESET FILE -> prints the output path (empty when it failed)
convert() {
    local build=${builds[$1]} preset=$2 file=$3 out
    out="$work/out-$1-$preset-$(basename "$file")"
    mkdir -p "$out" "$out.home/data/Brevonix Clipforge"
    ln -sf "$build/engine/cfengine" "$out.home/data/Brevonix Clipforge/cfengine"
    HOME="$out.home" XDG_DATA_HOME="$out.home/data" XDG_CONFIG_HOME="$out.home/config" \
        "$build/cli/clipforge-cli" --preset "$preset" --output "$out" -- "$file" \
        >"$out.log" 2>&1 || true
    find "$out" -type f ! -name '.*' | head -n1
}
estimate() {
    local build=${builds[$1]} preset=$2 file=$3 home="$work/est-$1"
    mkdir -p "$work/est-out" "$home/data/Brevonix Clipforge"
    ln -sf "$build/engine/cfengine" "$home/data/Brevonix Clipforge/cfengine"
    HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
        "$build/cli/clipforge-cli" --preset "$preset" --output "$work/est-out" --dry-run -- "$file" \
        2>/dev/null | head -n1 | cut -f1 |
        awk '{ m = ($2 == "KB") ? 1024 : ($2 == "MB") ? 1048576 : ($2 == "GB") ? 1073741824 : 1; gsub(",", "", $1); print $1 * m }'
}
handbrake() {
    local preset=$1 file=$2 ext=${3:-mp4} out
    [ -n "$hb" ] || return 0
    out="$work/hb-$(basename "$file").$ext"
    shift 3
    "$hb" -i "$file" -o "$out" -Z "$preset" "$@" >"$out.log" 2>&1 || return 0
    echo "$out"
}

probe() { ffprobe -v error "$@"; }
# The shown frame: width x height after rotation and pixel aspect.
shown() {
    [ -n "$1" ] && [ -s "$1" ] || { echo "failed"; return; }
    probe -select_streams v:0 -show_entries stream=width,height,sample_aspect_ratio:stream_side_data=rotation \
        -of default=nw=1 "$1" | awk -F= '
        /^width/ {w=$2} /^height/ {h=$2} /^sample_aspect_ratio/ {split($2,s,":"); if (s[2]>0) sar=s[1]/s[2]}
        /^rotation/ {r=$2}
        END { if (!sar) sar=1; sw=w*sar; sh=h; if (r==90||r==-90||r==270||r==-270) {t=sw; sw=sh; sh=t}
              printf "%dx%d shown (%s)\n", sw+0.5, sh, (sw<sh ? "upright" : "landscape") }'
}
# The picture inside the frame (bars cropped away), as shown: its aspect after the
# pixel aspect and the rotation.
picture() {
    [ -n "$1" ] && [ -s "$1" ] || { echo "failed"; return; }
    local crop sar rot
    crop=$(ffmpeg -hide_banner -nostdin -i "$1" -vf cropdetect=limit=0.12:round=2:reset=1 -an -f null - 2>&1 |
        grep -o 'crop=[0-9:]*' | tail -n1 | cut -d= -f2)
    sar=$(probe -select_streams v:0 -show_entries stream=sample_aspect_ratio -of csv=p=0 "$1" | head -n1)
    rot=$(probe -select_streams v:0 -show_entries stream_side_data=rotation -of csv=p=0 "$1" | grep -v '^$' | head -n1)
    awk -v c="$crop" -v s="$sar" -v r="${rot:-0}" 'BEGIN {
        split(c, k, ":"); split(s, a, ":"); sar = (a[2] > 0) ? a[1] / a[2] : 1
        w = k[1] * sar; h = k[2]; if (r == 90 || r == -90 || r == 270 || r == -270) { t = w; w = h; h = t }
        printf "picture %dx%d of the frame, shown %.3f:1 (%s)\n", k[1], k[2], w / h, (w < h) ? "upright" : "landscape" }'
}
dar() {
    [ -n "$1" ] && [ -s "$1" ] || { echo "failed"; return; }
    probe -select_streams v:0 -show_entries stream=width,height,sample_aspect_ratio -of csv=p=0 "$1" | head -n1 |
        awk -F, '{split($3,s,":"); sar=(s[2]>0)?s[1]/s[2]:1; printf "%s x %s, shown %.3f:1\n", $1, $2, $1*sar/$2}'
}
sound() {
    [ -n "$1" ] && [ -s "$1" ] || { echo "failed"; return; }
    probe -select_streams a -show_entries stream=codec_name,channels,channel_layout -of csv=p=0 "$1" |
        paste -sd';' | sed 's/^$/no sound/'
}
cover() {
    [ -n "$1" ] && [ -s "$1" ] || { echo "failed"; return; }
    if probe -show_entries stream_disposition=attached_pic -of csv=p=0 "$1" | grep -q '^1'; then
        echo "cover kept"
    else
        echo "no cover"
    fi
}
tracks() {
    [ -n "$1" ] && [ -s "$1" ] || { echo "failed"; return; }
    local a s c t
    a=$(probe -select_streams a -show_entries stream=index:stream_tags=language -of csv=p=0 "$1" |
        awk -F, '{ print ($2 == "") ? "no language" : $2 }' | paste -sd, -)
    s=$(probe -select_streams s -show_entries stream=codec_name -of csv=p=0 "$1" | paste -sd, -)
    c=$(probe -show_chapters -of csv=p=0 "$1" | grep -c . || true)
    t=$(probe -select_streams t -show_entries stream=codec_type -of csv=p=0 "$1" | grep -c . || true)
    echo "sound ${a:-none}; subtitles ${s:-none}; $c chapters; $t fonts"
}
combed() {
    [ -n "$1" ] && [ -s "$1" ] || { echo "failed"; return; }
    local scan
    scan=$(probe -select_streams v:0 -show_entries stream=field_order -of csv=p=0 "$1")
    ffmpeg -hide_banner -nostdin -i "$1" -vf idet -an -f null - 2>&1 |
        awk -v scan="${scan:-unknown}" '/Multi frame detection/ {
            for (i=1;i<=NF;i++) { if ($i=="TFF:") t=$(i+1); if ($i=="BFF:") b=$(i+1); if ($i=="Progressive:") p=$(i+1) }
            printf "combed in %d of %d frames, flagged %s\n", t+b, t+b+p, scan }'
}
colour() {
    [ -n "$1" ] && [ -s "$1" ] || { echo "failed"; return; }
    probe -select_streams v:0 -show_entries stream=codec_name,pix_fmt,color_transfer,color_primaries -of csv=p=0 "$1"
}
made() {
    [ -n "$1" ] && [ -s "$1" ] || { echo "failed"; return; }
    printf 'made, %s MB\n' "$(awk -v b="$(stat -c %s "$1")" 'BEGIN{printf "%.2f", b/1e6}')"
}
# How far the beep is from the white frame in the output, in ms (sound ahead > 0).
sync() {
    [ -n "$1" ] && [ -s "$1" ] || { echo "failed"; return; }
    local flash beep
    flash=$(ffmpeg -hide_banner -nostdin -i "$1" -vf "signalstats,metadata=print:key=lavfi.signalstats.YAVG" \
        -an -f null - 2>&1 | awk '/pts_time/ {split($0,a,"pts_time:"); t=a[2]} /YAVG=/ {split($0,y,"="); if (y[2]>100) {print t; exit}}')
    beep=$(ffmpeg -hide_banner -nostdin -i "$1" -af silencedetect=n=-30dB:d=0.5 -vn -f null - 2>&1 |
        awk '/silence_end/ {print $5; exit}')
    awk -v f="$flash" -v b="$beep" 'BEGIN { printf "sound %+d ms from the picture\n", (f-b)*1000 }'
}
tags() {
    [ -n "$1" ] && [ -s "$1" ] || { echo "failed"; return; }
    local t
    t=$(probe -show_entries format_tags=title,artist:stream_tags=title,artist -of csv=p=0 "$1" | grep -v '^$' | paste -sd' ' -)
    echo "${t:-no tags}"
}
estimate_ratio() {  # WHICH PRESET FILE: estimate / real size
    local est out
    est=$(estimate "$1" "$2" "$3")
    out=$(convert "$1" "$2" "$3")
    [ -n "$out" ] || { echo "failed"; return; }
    awk -v e="$est" -v r="$(stat -c %s "$out")" 'BEGIN{printf "estimate %.2fx the output\n", e/r}'
}

row() {  # TRAIT MEASURE-FUNCTION PRESET FILE [HANDBRAKE-PRESET [EXT [HB-ARGS...]]]
    local trait=$1 fn=$2 preset=$3 file=$4 before after hbout="-"
    shift 4
    before=$($fn "$(convert 0 "$preset" "$file")")
    after=$($fn "$(convert 1 "$preset" "$file")")
    if [ $# -gt 0 ] && [ -n "$hb" ]; then hbout=$($fn "$(handbrake "$1" "$file" "${2:-mp4}" "${@:3}")"); fi
    printf '| %s | %s | %s | %s | %s |\n' "$trait" "$preset" "$before" "$after" "$hbout"
}

echo "| trait | preset | before | after | HandBrakeCLI |"
echo "|---|---|---|---|---|"
row "portrait phone clip 1920x1080, 90°" shown 2 "$src/portrait.mp4" "Fast 1080p30" mp4
row "portrait phone clip 1920x1080, 90°" picture 2 "$src/portrait.mp4" "Fast 1080p30" mp4
row "portrait phone clip 1920x1080, 90°" picture 51 "$src/portrait.mp4"
row "portrait phone clip 1920x1080, 90°" shown 1000 "$src/portrait.mp4" "Fast 1080p30" mp4
row "anamorphic 16:9 DVD PAL" picture 51 "$src/anamorphic-pal.mpg" "Fast 1080p30" mp4
row "anamorphic 16:9 DVD PAL" picture 2 "$src/anamorphic-pal.mpg"
row "anamorphic 16:9 DVD PAL" dar 1000 "$src/anamorphic-pal.mpg"
row "AC-3 5.1(side)" sound 1002 "$src/surround-side.mkv" "Fast 1080p30" mp4
row "AC-3 5.1(side)" sound 1003 "$src/surround-side.mkv"
row "AC-3 5.1(side)" sound 1006 "$src/surround-side.mkv"
row "cover art in FLAC" cover 82 "$src/song.flac"
row "cover art in FLAC" cover 1007 "$src/song.flac"
row "cover art in FLAC" cover 79 "$src/song.flac"
row "MKV: 2 sound, 2 subtitles, chapters, font" tracks 1002 "$src/tracks.mkv" "Fast 1080p30" mp4
row "MKV: 2 sound, 2 subtitles, chapters, font" tracks 1000 "$src/tracks.mkv"
row "MKV: 2 sound, 2 subtitles, chapters, font" tracks 1003 "$src/tracks.mkv"
row "MKV: 2 sound, 2 subtitles, chapters, font" tracks 66 "$src/tracks.mkv"
row "MKV: 2 sound, 2 subtitles, chapters, font" tracks 19 "$src/tracks.mkv"
row "1080i interlaced" combed 1000 "$src/interlaced.mkv" "Fast 1080p30" mp4
row "1080i interlaced" combed 58 "$src/interlaced.mkv"
row "HDR10 HEVC Main10" colour 1001 "$src/hdr10.mkv" "H.265 MKV 1080p30" mkv -e x265_10bit
row "HDR10 HEVC Main10" colour 1002 "$src/hdr10.mkv"
row "HDR10 HEVC Main10" colour 1000 "$src/hdr10.mkv" "Fast 1080p30" mp4
row "variable frame rate" made 1008 "$src/vfr.mp4"
row "video 21 ms after the sound" made 1008 "$src/late-video.mp4"
row "30 fps to 15 fps" sync 19 "$src/flash-beep.mp4"
row "30 fps to 25 fps (DVD PAL)" sync 51 "$src/flash-beep.mp4"
row "Opus tags" tags 82 "$src/tagged.opus"
row "Opus tags" tags 79 "$src/tagged.opus"
erow() {  # TRAIT PRESET FILE
    printf '| %s | %s | %s | %s | - |\n' "$1" "$2" "$(estimate_ratio 0 "$2" "$3")" "$(estimate_ratio 1 "$2" "$3")"
}
erow "MP3 VBR estimate" 1007 "$src/song.flac"
erow "portrait estimate" 2 "$src/portrait.mp4"
erow "portrait estimate" 1000 "$src/portrait.mp4"
