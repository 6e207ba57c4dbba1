#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded short time.
# FUZZ_SECONDS sets the time per target (default 20).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${FUZZ_SECONDS:-20}
build="$root/build/fuzz"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCLIPFORGE_BUILD_FUZZERS=ON -DCLIPFORGE_BUILD_TESTS=OFF -DCLIPFORGE_BUILD_GUI=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target settings_fuzzer split_fuzzer handover_fuzzer preset_file_fuzzer \
  filter_graph_fuzzer

for target in settings_fuzzer split_fuzzer handover_fuzzer preset_file_fuzzer filter_graph_fuzzer; do
  corpus="$build/corpus-$target"
  mkdir -p "$corpus"
  echo "fuzzing $target for ${seconds}s"
  log="$build/$target.log"
  dict=()
  if [ -f "$root/tests/fuzz/$target.dict" ]; then dict=(-dict="$root/tests/fuzz/$target.dict"); fi
  if ! (cd "$build" && "./tests/fuzz/$target" "${dict[@]}" -max_total_time="$seconds" -max_len=4096 \
          -artifact_prefix="$build/$target-" "$corpus" >"$log" 2>&1); then
    tail -n 40 "$log" >&2
    echo "$target found a failure; the input is in $build/$target-crash-*" >&2
    exit 1
  fi
  grep -E '^Done [0-9]+ runs' "$log" || tail -n 2 "$log"
done
