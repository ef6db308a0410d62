#!/usr/bin/env bash
# Builds KORVEN and converts the bundled example MIDI file with the bundled
# default instruments, printing the conversion summary. Installs the packages
# of the build (tools/install-deps.sh --build, with sudo when not root) and
# builds as the owner of the checkout (tools/checkout-owner.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/checkout-owner.sh

install_packages --build
run_as_checkout_owner tools/quickstart.sh "$@"

# A build tree of its own making has no tests or benchmarks, which need the
# packages of .ci/run; a tree that .ci/run configured is used as it is.
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKORVEN_BUILD_TESTS=OFF -DKORVEN_BUILD_BENCH=OFF >/dev/null
fi
cmake --build build -j "${KORVEN_JOBS:-$(nproc)}" --target korven-convert korven_gm_instruments >/dev/null

mkdir -p build/quickstart
# --no-settings: the built-in defaults, and with them the bundled gm.kvp.
build/cli/korven-convert --no-settings --output-dir build/quickstart resources/example.mid
