#!/usr/bin/env bash
# Installs what is missing, builds everything from scratch and runs every test:
# the unit and program tests (under a private Xvfb), the fuzzers for a short while,
# and the sanitizer builds.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/install-deps.sh

build="$root/build/test"
rm -rf "$build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$(nproc)"

jobs=$(nproc)
scripts/with-xvfb.sh ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 900

echo "== fuzzers"
scripts/fuzz.sh
echo "== sanitizers"; scripts/sanitizer-tests.sh
echo "All tests passed."
