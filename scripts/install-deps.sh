#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Clipforge needs.
# Runs apt-get only for what is missing, so a fully set-up machine installs nothing.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config clang libclang-rt-14-dev
  # core, GUI and preview
  qt6-base-dev qt6-qpa-plugins fonts-dejavu-core libgl-dev
  # translations: lupdate/lrelease for ours, Qt's own qtbase_*.qm for its dialogs
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  libx11-dev libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  # media facts (the library is opened at run time; -dev brings the header)
  libmediainfo0v5 libmediainfo-dev
  # engine; the preset check splits filter graphs with ffmpeg's own libraries
  ffmpeg libopencore-amrnb-dev libavfilter-dev libavformat-dev libavutil-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev mediainfo locales gstreamer1.0-tools parallel
  mkvtoolnix
  xvfb xauth xdotool imagemagick x11-utils openbox dbus-daemon
  # the Debian package and its checks
  dpkg-dev file lintian appstream desktop-file-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
