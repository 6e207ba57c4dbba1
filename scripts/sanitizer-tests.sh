#!/usr/bin/env bash
# Builds the engine runner, media probe and clipforge-cli tests, with the programs they run
# (the CLI and cfengine), once with AddressSanitizer + UndefinedBehaviorSanitizer and once with
# ThreadSanitizer, each in a build folder of its own (build/asan, build/tsan), and runs
# them. Any sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

targets=(process_tests progress_tests runner_tests probe_tests cli_tests cli_convert_tests clipforge-cli cfengine)
tests='^(ProcessTest|ProgressTest|RunnerTest|ProbeTest|CliTest|CliConvertTest)\.'

# Reports stop the program at once with a failing status, also in the children the
# tests start (the CLI and the engine inherit these settings).
export ASAN_OPTIONS="abort_on_error=0:halt_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# Qt is not built with ThreadSanitizer, but these tests draw no reports from it, so
# nothing is suppressed.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

run() {
    local name=$1 flags=$2
    local build="$root/build/$name"
    echo "== $name: $flags"
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCLIPFORGE_BUILD_GUI=OFF \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" >/dev/null
    cmake --build "$build" -j"$jobs" --target "${targets[@]}"
    ctest --test-dir "$build" -R "$tests" --output-on-failure -j"$jobs" --timeout 900
}

run asan "-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
run tsan "-fsanitize=thread -fno-omit-frame-pointer"
echo "Sanitizer tests passed."
