#!/usr/bin/env bash
# Builds KORVEN and converts the bundled example MIDI file with the bundled
# default instruments, printing the conversion summary.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build -j "$(nproc)" --target korven-convert korven_gm_instruments >/dev/null

mkdir -p build/quickstart
# --no-settings: the built-in defaults, and with them the bundled gm.kvp.
build/cli/korven-convert --no-settings --output-dir build/quickstart resources/example.mid
