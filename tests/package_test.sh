#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh) and checks it: its files and control
# data, lintian, the desktop entry and AppStream metadata. Then installs it into this
# machine, converts with the installed programs for a new user, removes it again and
# checks that nothing of it is left in /usr.
# The install needs root (or sudo without a password); without, or when a clipforge
# package is installed already (not ours to remove), that part is skipped: exit 77.
# Usage: package_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
installed=""
app=""
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo -n"; fi
apt_get() { $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"; }
cleanup() {
    local status=$?
    if [ -n "$app" ]; then kill "$app" 2>/dev/null; wait "$app" 2>/dev/null || true; fi
    # Whatever failed, the machine does not keep the package.
    if [ -n "$installed" ]; then apt_get purge -y clipforge >/dev/null 2>&1 || true; fi
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

deb=$("$source_dir/scripts/package.sh" | tail -n 1)
[ -f "$deb" ] || fail "scripts/package.sh made no package"
case "$deb" in "$source_dir"/build/package/clipforge_*_*.deb) ;; *) fail "unexpected package path $deb" ;; esac

# --- what the package holds --------------------------------------------------------
dpkg-deb -c "$deb" >"$work/contents"
awk '{ print $2 }' "$work/contents" | grep -v '^root/root$' && fail "files not owned by root"
awk '{ print $6 }' "$work/contents" | grep -v '^\./usr/' | grep -v '^\./$' && fail "files outside /usr"
expected=(usr/bin/clipforge usr/bin/clipforge-cli usr/bin/cfengine usr/share/clipforge/start.html
          usr/share/applications/clipforge.desktop usr/share/metainfo/com.brevonix.Clipforge.metainfo.xml
          usr/share/man/man1/clipforge.1.gz usr/share/man/man1/clipforge-cli.1.gz usr/share/man/man1/cfengine.1.gz
          usr/share/doc/clipforge/copyright usr/share/doc/clipforge/changelog.gz usr/share/mime/packages/clipforge.xml
          "usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/clipforge/libclipforge-gstreamer.so")
for size in 16 24 32 48 64 128 256; do expected+=("usr/share/icons/hicolor/${size}x$size/apps/clipforge.png"); done
for file in "${expected[@]}"; do
    grep -q " \./$file\$" "$work/contents" || fail "$file is not in the package"
done

dpkg-deb -I "$deb" >"$work/info"
field() { sed -n "s/^ $1: //p" "$work/info"; }
[ "$(field Package)" = clipforge ] || fail "package name"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture"
[ "$(field Section)" = video ] || fail "section"
depends=$(field Depends)
for dependency in ffmpeg libmediainfo0v5 gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav \
                  libopencore-amrnb0 libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins libgstreamer1.0-0; do
    [[ ", $depends," == *", $dependency"[\ ,]* ]] || fail "does not depend on $dependency: $depends"
done

root="$work/root"
dpkg-deb -x "$deb" "$root"
for program in clipforge clipforge-cli cfengine; do
    file "$root/usr/bin/$program" | grep -q ', stripped$' || fail "$program is not stripped"
    grep -qF "$source_dir" "$root/usr/bin/$program" && fail "$program carries a path into the source tree"
done
for module in "$root"/usr/lib/*/clipforge/libclipforge-gstreamer.so; do
    file "$module" | grep -q ', stripped$' || fail "$module is not stripped"
    grep -qF "$source_dir" "$module" && fail "$module carries a path into the source tree"
done
for size in 16 24 32 48 64 128 256; do
    file "$root/usr/share/icons/hicolor/${size}x$size/apps/clipforge.png" | grep -q ": PNG image data, $size x $size," \
        || fail "the ${size}x$size icon has another size"
done
[ "$(zcat "$root/usr/share/doc/clipforge/changelog.gz" | head -n 1 | sed 's/^clipforge (\([^)]*\)).*/\1/')" = \
  "$(field Version)" ] || fail "the changelog's version is not the package's"
man_text=$(MANWIDTH=80 man -l "$root/usr/share/man/man1/clipforge-cli.1.gz" 2>"$work/man.err")
[ -s "$work/man.err" ] && { cat "$work/man.err" >&2; fail "the manual page has errors"; }
for option in --list-presets --probe --preset --output --dry-run; do
    grep -q -- "$option" <<<"$man_text" || fail "the manual page does not mention $option"
done

# --- checkers ---------------------------------------------------------------------
lintian --fail-on error "$deb" >"$work/lintian" 2>&1 || { cat "$work/lintian" >&2; fail "lintian found errors"; }
grep '^W:' "$work/lintian" || true
echo "lintian: no errors, $(grep -c '^W:' "$work/lintian" || true) warnings"
desktop-file-validate "$root/usr/share/applications/clipforge.desktop" || fail "desktop-file-validate"
grep -q '^Exec=clipforge %F$' "$root/usr/share/applications/clipforge.desktop" || fail "the entry does not pass files"
appstreamcli validate --no-net "$root/usr/share/metainfo/com.brevonix.Clipforge.metainfo.xml" >"$work/appstream" 2>&1 \
    || { cat "$work/appstream" >&2; fail "appstreamcli validate"; }
appstreamcli validate-tree --no-net "$root" >"$work/appstream" 2>&1 \
    || { cat "$work/appstream" >&2; fail "appstreamcli validate-tree"; }

# --- installed into this machine ------------------------------------------------------
if [ -n "$SUDO" ] && ! $SUDO true 2>/dev/null; then
    echo "package: not root and no sudo: install checks skipped"
    exit 77
fi
if dpkg-query -W -f='${Status}' clipforge 2>/dev/null | grep -q 'installed'; then
    echo "package: a clipforge package is installed already: install checks skipped"
    exit 77
fi
# Everything it needs is installed by scripts/install-deps.sh, so installing it pulls in
# nothing else, and removing it leaves no package behind.
apt_get install -s "$deb" >"$work/simulated" 2>&1 || { cat "$work/simulated" >&2; fail "apt-get cannot install it"; }
extra=$(sed -n 's/^Inst \([^ ]*\) .*/\1/p' "$work/simulated" | grep -vx clipforge || true)
[ -z "$extra" ] || fail "installing would add packages scripts/install-deps.sh does not install: $extra"

find /usr | sort >"$work/before"
installed=yes
apt_get install -y --no-install-recommends "$deb" >"$work/apt" 2>&1 || { cat "$work/apt" >&2; fail "apt-get install"; }
dpkg -L clipforge | sort >"$work/listed"
[ "$(command -v clipforge-cli)" = /usr/bin/clipforge-cli ] || fail "clipforge-cli is not on PATH"

# A new account: not even ~/.local/share exists.
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
unset XDG_DATA_HOME XDG_CONFIG_HOME
mkdir -p "$HOME/out" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
engine="$HOME/.local/share/Brevonix Clipforge/cfengine"
/usr/bin/clipforge-cli --list-presets >"$work/presets"
[ "$(grep -c $'^[0-9]*\t' "$work/presets")" -gt 124 ] || fail "--list-presets did not list the 124 presets and the shelf"
grep -q $'^123\t' "$work/presets" || fail "--list-presets lost a built-in preset"
grep -q $'^0\tiPod MPEG-4 Video (.mp4)\t.mp4$' "$work/presets" || fail "--list-presets"
ffmpeg -hide_banner -loglevel error -nostdin -f lavfi -i testsrc=size=320x240:rate=25:duration=1 \
    -f lavfi -i sine=frequency=440:duration=1 -c:v libx264 -c:a aac -shortest "$work/clip.mp4"
/usr/bin/clipforge-cli --preset 0 --output "$HOME/out" "$work/clip.mp4" 2>"$work/cli.err" \
    || { cat "$work/cli.err" >&2; fail "the installed clipforge-cli did not convert"; }
grep -q '1 of 1 files converted.' "$work/cli.err" || fail "no summary: $(cat "$work/cli.err")"
grep -q 'build tree' "$work/cli.err" && fail "the installed program used a build tree's engine"
[ "$(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 "$HOME/out/clip.mp4" | sort | tr '\n' ' ')" = \
  "audio video " ] || fail "the output is not a video with sound"
cmp -s "$engine" /usr/bin/cfengine || fail "the installed clipforge-cli did not place its engine"

# The window for the next new account: it places the engine too.
export HOME="$work/home2"
mkdir -p "$HOME"
engine="$HOME/.local/share/Brevonix Clipforge/cfengine"
QT_QPA_PLATFORM=offscreen /usr/bin/clipforge >"$work/gui.log" 2>&1 &
app=$!
for i in $(seq 200); do [ -x "$engine" ] && break; sleep 0.1; done
cmp -s "$engine" /usr/bin/cfengine || fail "the installed clipforge did not place its engine"
kill -0 "$app" || fail "the installed clipforge did not keep running: $(cat "$work/gui.log")"
kill "$app"; wait "$app" 2>/dev/null || true
app=""

# --- removed again ----------------------------------------------------------------------
apt_get purge -y clipforge >"$work/apt" 2>&1 || { cat "$work/apt" >&2; fail "apt-get purge"; }
installed=""
dpkg-query -W -f='${Status}' clipforge 2>/dev/null | grep -q 'installed' && fail "still installed"
while read -r path; do
    [ "$path" = /. ] && continue
    if [ -d "$path" ] && [ ! -L "$path" ]; then
        # A folder may stay only as another package's.
        dpkg-query -S "$path" >/dev/null 2>&1 || fail "$path was left behind"
    elif [ -e "$path" ] || [ -L "$path" ]; then
        fail "$path was left behind"
    fi
done <"$work/listed"
find /usr | sort >"$work/after"
# Nothing new that no package owns. Desktop, icon and MIME caches are written anew by the
# system's triggers: they may be new, but must not name the package any more.
while read -r path; do
    case "$path" in /usr/share/applications/mimeinfo.cache | /usr/share/icons/hicolor/icon-theme.cache) continue ;; esac
    case "$path" in /usr/share/mime/*) [ "$path" = /usr/share/mime/packages/clipforge.xml ] || continue ;; esac
    dpkg-query -S "$path" >/dev/null 2>&1 || fail "$path was left in /usr"
done < <(comm -13 "$work/before" "$work/after")
for cache in /usr/share/applications/mimeinfo.cache /usr/share/icons/hicolor/icon-theme.cache; do
    [ -f "$cache" ] && grep -q clipforge "$cache" && fail "$cache still names clipforge"
done
echo "package: ok"
