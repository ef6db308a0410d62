#!/usr/bin/env bash
# Installs the Debian packages that KORVEN needs, when missing.
#
#   tools/install-deps.sh [--build | --ci]
#
#   --build  building and running korven, korven-convert and the player
#            library, and making the Debian package (the quick start)
#   --ci     that, and what the tests, the fuzz targets and the sanitizer
#            runs add (.ci/run); the default
#
# Only the installation needs root. Run by an ordinary user, the script says
# in one line what is missing and runs that one step with sudo.
set -euo pipefail

selection=ci
case "${1:-}" in
  --build) selection=build ;;
  --ci | "") selection=ci ;;
  *) echo "usage: $0 [--build | --ci]" >&2; exit 2 ;;
esac

build_packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libopenmpt-dev libsdl2-dev libfluidsynth-dev
  # the Ogg Vorbis samples of SF3 SoundFonts (libvorbisfile)
  libvorbis-dev
  # the MIDI preview's General MIDI SoundFont
  fluid-soundfont-gm
  # the Debian package's dependencies (cpack, CPACK_DEBIAN_PACKAGE_SHLIBDEPS)
  dpkg-dev file
)

ci_packages=(
  libgtest-dev libbenchmark-dev libxmp-dev
  # the GUI tests' font on the offscreen platform
  fonts-dejavu-core
  # real files that the tests read
  freepats planetblupi-music-midi playmidi chuck-data mma sox
  # independent players that check the modules we write
  openmpt123 xmp
  # the reference synthesisers of tools/sound-compare (imported sets against their sources)
  fluidsynth timidity
  # SoundFonts and TiMidity++ configurations of Debian that the import tests read
  # (SF3, GS, and the configurations of /etc/timidity)
  fluidr3mono-gm-soundfont fluid-soundfont-gs timgm6mb-soundfont opl3-soundfont
  # a SoundFont whose filters its modulators open (the modulator tests)
  musescore-general-soundfont-small
  # a second locale for the text-parsing tests
  locales
  # the fuzz targets: clang with libFuzzer and the sanitizer runtimes
  clang-14 libclang-rt-14-dev
  # the format check of changed lines (tools/check-format.sh: clang-format-diff-14)
  clang-format-14
)

packages=("${build_packages[@]}")
[ "$selection" = ci ] && packages+=("${ci_packages[@]}")

# The text-parsing tests also run under a locale with other case and number rules.
test_locale=tr_TR.UTF-8
needs_locale() {
  [ "$selection" = ci ] && ! locale -a 2>/dev/null | grep -qi '^tr_TR\.utf8$'
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# Runs one command as root: directly when root, else through sudo.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    echo "install-deps.sh: this needs root and there is no sudo: run it as root" >&2
    exit 1
  fi
}

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps.sh: installing ${#missing[@]} missing packages with sudo: ${missing[*]}" >&2
  fi
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if needs_locale; then
  [ "$(id -u)" -eq 0 ] || echo "install-deps.sh: generating the locale $test_locale with sudo" >&2
  as_root localedef -i tr_TR -f UTF-8 "$test_locale" >/dev/null 2>&1 ||
    echo "install-deps.sh: could not generate $test_locale; the tests that use it are skipped" >&2
fi
exit 0
