# Sourced by the scripts that drive the real window on a private X server; not run.
# The sourcing script sets $title (the window's name, a regular expression). Sourcing
# makes $work, a private folder removed at the script's exit (kept when the script fails
# with KEEP_WORK set), and the array pids, whose processes are killed at its exit.

work=$(mktemp -d)
pids=()
cleanup() {
    local status=$?
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    if [ "$status" -ne 0 ] && [ -n "${KEEP_WORK:-}" ]; then echo "kept: $work" >&2; else rm -rf "$work"; fi
    exit "$status"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Polls a condition (a command, run anew each time) for up to 60 seconds.
wait_for() {
    local end=$((SECONDS + 60))
    while [ "$SECONDS" -lt "$end" ]; do "$@" && return 0; sleep 0.05; done
    return 1
}

wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
find_window() { xdotool search --onlyvisible --name "$title" 2>/dev/null | head -n 1; }
window_shown() { [ -n "$(find_window)" ]; }

# Xvfb (screen $x_screen, 1280x1024x24 unless set) and openbox of our own; sets DISPLAY.
start_x_session() {
    local number
    mkfifo "$work/display"
    Xvfb -displayfd 3 -screen 0 "${x_screen:-1280x1024x24}" -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
    pids+=($!)
    read -r -t 30 number <"$work/display" || fail "Xvfb did not start"
    export DISPLAY=":$number"
    openbox >/dev/null 2>&1 &
    pids+=($!)
    # The first start on a new machine may build font caches first: give it longer.
    wait_for wm_ready || wait_for wm_ready || wait_for wm_ready || fail "no window manager"
}
