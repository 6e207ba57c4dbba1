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
for file in bin/clipforge bin/clipforge-cli bin/cfengine bin/start.html \
            share/applications/clipforge.desktop share/icons/hicolor/48x48/apps/clipforge.png; do
    [ -e "$prefix/$file" ] || fail "$file was not installed"
done
grep -q '^Exec=clipforge$' "$prefix/share/applications/clipforge.desktop" || fail "desktop entry without Exec"
grep -q '^Icon=clipforge$' "$prefix/share/applications/clipforge.desktop" || fail "desktop entry without Icon"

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

# The installed command line works from there too.
"$prefix/bin/clipforge-cli" --list-presets | grep -q $'^0\tiPod MPEG-4 Video (.mp4)\t.mp4$' || fail "clipforge-cli does not run"
echo "install: ok"
