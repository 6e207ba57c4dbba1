#!/usr/bin/env bash
# Installs the build into a temporary prefix and starts the installed program for a new
# user with an empty home: it must find its engine with no further step.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
app=""
cleanup() {
    local status=$?
    if [ -n "$app" ]; then kill "$app" 2>/dev/null; wait "$app" 2>/dev/null || true; fi
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/clipforge bin/clipforge-cli bin/cfengine share/clipforge/start.html \
            share/applications/clipforge.desktop share/metainfo/com.brevonix.Clipforge.metainfo.xml \
            share/man/man1/clipforge-cli.1.gz share/doc/clipforge/copyright share/mime/packages/clipforge.xml; do
    [ -e "$prefix/$file" ] || fail "$file was not installed"
done
for size in 16 24 32 48 64 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x$size/apps/clipforge.png"
    file "$icon" | grep -q ": PNG image data, $size x $size," || fail "no $size px icon"
done
[ -e "$prefix/bin/start.html" ] && fail "start.html belongs under share/, not beside the programs"
# The preview's GStreamer part is a module the program loads on the first Play.
module=$(find "$prefix" -path '*/clipforge/libclipforge-gstreamer.so' | head -n 1)
[ -n "$module" ] && [[ "$module" == "$prefix"/lib* ]] || fail "the preview module was not installed under lib/"
ldd "$prefix/bin/clipforge" | grep -q 'libgst' && fail "the program itself links GStreamer"
entry="$prefix/share/applications/clipforge.desktop"
grep -q '^Exec=clipforge %F$' "$entry" || fail "desktop entry does not pass files"
grep -q '^Icon=clipforge$' "$entry" || fail "desktop entry without Icon"
grep -q '^MimeType=.*video/mp4;.*audio/mpeg;' "$entry" || fail "desktop entry opens no media"
grep -q '^MimeType=.*application/x-clipforge-preset;' "$entry" || fail "desktop entry opens no preset files"
desktop-file-validate "$entry" || fail "desktop entry does not validate"
# The preset type is known by its name and by its content.
mime="$work/mime"
mkdir -p "$mime/packages"
cp "$prefix/share/mime/packages/clipforge.xml" "$mime/packages/"
update-mime-database "$mime" || fail "the preset type does not build"
grep -q '^application/x-clipforge-preset:\*\.clipforge\.json$' "$mime/globs" || fail "no preset file name pattern"

# A new account: not even ~/.local/share exists.
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
unset XDG_DATA_HOME XDG_CONFIG_HOME
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
engine="$HOME/.local/share/Brevonix Clipforge/cfengine"
QT_QPA_PLATFORM=offscreen "$prefix/bin/clipforge" >/dev/null 2>&1 &
app=$!
for i in $(seq 200); do [ -x "$engine" ] && break; sleep 0.1; done
[ -x "$engine" ] || fail "the engine was not placed in the data folder"
cmp -s "$engine" "$prefix/bin/cfengine" || fail "the placed engine differs from the installed one"
kill -0 "$app" || fail "the installed program did not keep running"
[ -f "$HOME/.local/share/Brevonix Clipforge/settings.ini" ] && fail "settings written without a change"

# The installed command line works from there too, and for another new user it places
# the engine itself.
# Read whole first: grep -q would leave at the first line and could cut the program's
# last write short (SIGPIPE under pipefail).
presets=$("$prefix/bin/clipforge-cli" --list-presets) || fail "clipforge-cli does not run"
grep -q $'^0\tiPod MPEG-4 Video (.mp4)\t.mp4$' <<<"$presets" || fail "clipforge-cli does not list the presets"
export HOME="$work/home2"
mkdir -p "$HOME/out"
ffmpeg -hide_banner -loglevel error -nostdin -f lavfi -i testsrc=size=160x120:duration=1 \
    -f lavfi -i sine=duration=1 -shortest "$work/clip.mp4"
"$prefix/bin/clipforge-cli" --preset "MP3 (.mp3)" --output "$HOME/out" "$work/clip.mp4" 2>"$work/cli.err" \
    || { cat "$work/cli.err" >&2; fail "the installed clipforge-cli did not convert"; }
grep -q "build tree" "$work/cli.err" && fail "an installed program used the build tree's engine"
cmp -s "$HOME/.local/share/Brevonix Clipforge/cfengine" "$prefix/bin/cfengine" || fail "clipforge-cli placed no engine"
[ -s "$HOME/out/clip.mp3" ] || fail "no output"
echo "install: ok"
