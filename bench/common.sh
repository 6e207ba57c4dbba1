# Set-up shared by the benchmark scripts; sourced by them, not run.

# Stops with a hint unless every PROGRAM (a path inside BUILD) has been built.
bench_need() {
    local build=$1 program
    shift
    for program; do
        [ -x "$build/$program" ] || { echo "build $program in $build first" >&2; exit 2; }
    done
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
