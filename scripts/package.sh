#!/usr/bin/env bash
# Builds the Debian package of Clipforge into build/package/ and prints its path. The
# package installs into /usr: the programs, the start page, the desktop entry, the
# icons, AppStream metadata and the manual pages.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/install-deps.sh

out="$root/build/package"
build="$out/build"
# Debian's hardening flags, as a package built by dpkg-buildpackage gets them. The
# programs of a package carry no path into this tree: no build-tree engine or preview module.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DCLIPFORGE_BUILD_TESTS=OFF -DCLIPFORGE_BUILD_TREE_ENGINE=OFF \
    -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS) $cppflags" \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $cppflags" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    -DCMAKE_MODULE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" -j"$(nproc)"

rm -f "$out"/*.deb
(cd "$build" && cpack -G DEB >/dev/null) || { echo "package: cpack failed; see $build/_CPack_Packages" >&2; exit 1; }
mv "$build"/*.deb "$out"/
ls "$out"/*.deb
