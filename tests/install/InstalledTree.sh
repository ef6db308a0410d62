#!/usr/bin/env bash
# Installs the build tree into a temporary prefix and checks the installed
# programs from there: korven-convert converts the installed example with
# the installed instruments, and korven finds the installed player library
# (korven --version, which needs no display).
#
#   InstalledTree.sh BUILD_DIR CMAKE
set -euo pipefail
build=$1
cmake=$2

fail() { echo "FAILED: $*" >&2; exit 1; }

# A short prefix: the installed patch set holds its instruments' paths.
prefix=$(mktemp -d /tmp/korven-install.XXXXXX)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null

for f in bin/korven bin/korven-convert lib/korven/libvantir.so share/korven/gm.kvp share/korven/example.mid \
         share/applications/korven.desktop share/icons/hicolor/scalable/apps/korven.svg \
         share/man/man1/korven.1 share/man/man1/korven-convert.1; do
  [ -s "$prefix/$f" ] || fail "$f is not installed"
done
grep -qx 'MimeType=audio/midi;audio/x-midi;' "$prefix/share/applications/korven.desktop" ||
  fail "the desktop entry does not open MIDI files"

# Nothing from the build tree or the environment may help the installed programs.
unset KORVEN_DATA_DIR KORVEN_VANTIR_LIBRARY LD_LIBRARY_PATH DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
work="$prefix/work"
mkdir "$work"
cd "$work"

summary=$("$prefix/bin/korven-convert" --no-settings --output-dir "$work" "$prefix/share/korven/example.mid") ||
  fail "korven-convert failed: $summary"
echo "$summary"
[ -s "$work/example.XM" ] || fail "no module written"
grep -q 'Lost notes .* instruments 0, drums 0' <<<"$summary" || fail "the installed instruments were not all found"
grep -q "Written *$work/example.XM" <<<"$summary" || fail "the summary names no written module"

version=$("$prefix/bin/korven" --version) || fail "korven --version failed: $version"
echo "$version"
grep -qx "player library: $prefix/lib/korven/libvantir.so (version .*)" <<<"$version" ||
  fail "the installed korven does not find the installed player library"
