#!/usr/bin/env bash
# Installs what is missing, builds Clipforge, places the engine in the data folder and
# starts the program on the current display.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/install-deps.sh

build="$root/build/release"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCLIPFORGE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"

# The program looks for its engine in its data folder.
data_folder="${XDG_DATA_HOME:-$HOME/.local/share}/Brevonix Clipforge"
mkdir -p "$data_folder"
if [ -x "$build/engine/cfengine" ]; then
  install -m 755 "$build/engine/cfengine" "$data_folder/cfengine"
  echo "Engine installed in $data_folder"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<MSG
No display to open the window on. Either run it on a virtual display:
  scripts/with-xvfb.sh $build/app/clipforge
or use the terminal front end:
  $build/cli/clipforge-cli --help
MSG
  exit 1
fi
exec "$build/app/clipforge" "$@"
