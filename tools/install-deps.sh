#!/usr/bin/env bash
# Installs the Debian packages that building and testing KORVEN need, when missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libbenchmark-dev
  qt6-base-dev libopenmpt-dev libxmp-dev libsdl2-dev libfluidsynth-dev
  fluid-soundfont-gm fonts-dejavu-core
  # real files that the tests read
  freepats planetblupi-music-midi playmidi chuck-data sox
  # independent players that check the modules we write
  openmpt123 xmp
  # the reference synthesisers of tools/sound-compare (imported sets against their sources)
  fluidsynth timidity
  # a second locale for the text-parsing tests
  locales
  # the fuzz targets: clang with libFuzzer and the sanitizer runtimes
  clang-14 libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The text-parsing tests also run under a locale with other case and number rules.
if [ "$(id -u)" -eq 0 ] && ! locale -a 2>/dev/null | grep -qi '^tr_TR.utf8$'; then
  localedef -i tr_TR -f UTF-8 tr_TR.UTF-8 >/dev/null 2>&1 || true
fi
