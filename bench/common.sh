# Set-up shared by the benchmark scripts; sourced by them, not run.

# Stops with a hint unless every PROGRAM (a path inside BUILD) has been built.
bench_need() {
    local build=$1 program
    shift
    for program; do
        [ -x "$build/$program" ] || { echo "build $program in $build first" >&2; exit 2; }
    done
}

# For the scripts that hold two builds against each other: BEFORE_BUILD AFTER_BUILD, each
# with cli/clipforge-cli and engine/cfengine, as absolute paths in builds[0] and builds[1].
bench_two_builds() {
    [ $# -eq 2 ] || { echo "usage: $0 BEFORE_BUILD AFTER_BUILD" >&2; exit 2; }
    builds=("$(cd "$1" && pwd)" "$(cd "$2" && pwd)")
    local b
    for b in "${builds[@]}"; do bench_need "$b" cli/clipforge-cli engine/cfengine; done
}

# A private folder for the run, removed at exit: $work, with HOME and XDG_DATA_HOME in it
# and the engine ENGINE linked into the data folder ($data), as scripts/run.sh places it.
bench_home() {
    local name=$1 engine=$2
    work=$(mktemp -d "${TMPDIR:-/tmp}/clipforge-$name-XXXXXX")
    trap 'rm -rf -- "$work"' EXIT
    export HOME="$work" XDG_DATA_HOME="$work/data" XDG_STATE_HOME="$work/state"
    data="$XDG_DATA_HOME/Brevonix Clipforge"
    mkdir -p "$data"
    ln -s "$engine" "$data/cfengine"
}

ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }

# Builds clipforge-cli and cfengine into BUILD (no window, no tests) unless both are there.
bench_build_cli() {
    local build=$1
    if [ ! -x "$build/cli/clipforge-cli" ] || [ ! -x "$build/engine/cfengine" ]; then
        cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCLIPFORGE_BUILD_GUI=OFF \
            -DCLIPFORGE_BUILD_TESTS=OFF >/dev/null
        cmake --build "$build" -j"$(nproc)" --target clipforge-cli cfengine >/dev/null
    fi
}

# For the benchmarks that time the real window: a private folder $work (removed at exit)
# with HOME, XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR in it.
bench_window_home() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
    xvfb="" xev=""
    trap bench_window_cleanup EXIT
    export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config"
    export XDG_RUNTIME_DIR="$work/run"
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
}
bench_window_cleanup() {
    [ -n "$xev" ] && kill "$xev" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf -- "$work"
}

# A private Xvfb (DISPLAY) and one `xev` on its root window for the whole run, read on
# descriptor 4: each MapNotify there is a window appearing.
bench_display() {
    local number
    mkfifo "$work/display" "$work/maps"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
    xvfb=$!
    read -r -t 30 number <"$work/display" || { echo "Xvfb did not start" >&2; exit 2; }
    export DISPLAY=":$number"
    stdbuf -oL xev -root -event substructure >"$work/maps" 2>/dev/null &
    xev=$!
    exec 4<"$work/maps"
}
