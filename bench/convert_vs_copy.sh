#!/usr/bin/env bash
# End-to-end conversion time against the time of copying a file of the
# module's size and syncing it, measured in the same run.
#
#   bench/convert_vs_copy.sh [KORVEN-CONVERT] [RUNS]
#
# The song is playmidi's jazz.mid (Debian package playmidi) with every
# program played by the freepats patch of its number or the nearest one
# below (package freepats): about 9 MB of module, nearly all sample data.
# Prints the median of RUNS runs of each and their ratio.
set -euo pipefail

convert=${1:-build/cli/korven-convert}
runs=${2:-7}
song_gz=/usr/share/doc/playmidi/examples/jazz.mid.gz
patches_dir=/usr/share/midi/freepats/Tone_000
[ -x "$convert" ] || { echo "no korven-convert at $convert" >&2; exit 2; }
[ -f "$song_gz" ] || { echo "$song_gz is absent (package playmidi)" >&2; exit 2; }
[ -d "$patches_dir" ] || { echo "$patches_dir is absent (package freepats)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
zcat "$song_gz" > "$work/jazz.mid"

# The patch set: program p plays the patch numbered p, or the nearest below.
{
  echo "[Patches]"
  last=""
  for p in $(seq 0 127); do
    f=$(ls "$patches_dir"/$(printf '%03d' "$p")_*.pat 2>/dev/null | head -1 || true)
    [ -n "$f" ] && last=$f
    [ -z "$last" ] && last=$(ls "$patches_dir"/*.pat | head -1)
    echo "Inst$p=$last"
  done
  echo "DrumChan=0"
} > "$work/freepats.kvp"

seconds() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$(seconds)" 'BEGIN { printf "%.6f", b - a }'; }
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

"$convert" --no-settings --patches "$work/freepats.kvp" -q -o "$work/jazz.xm" "$work/jazz.mid"
size=$(stat -c %s "$work/jazz.xm")
head -c "$size" /dev/urandom > "$work/source.bin"
sync

conversions=()
copies=()
for _ in $(seq "$runs"); do
  # Both write a new file: the module of the last run goes first, as the
  # copy's target does, so that neither pays for dropping an old file.
  rm -f "$work/jazz.xm"
  sync
  start=$(seconds)
  "$convert" --no-settings --patches "$work/freepats.kvp" -q -o "$work/jazz.xm" "$work/jazz.mid"
  conversions+=("$(elapsed "$start")")
  start=$(seconds)
  cp "$work/source.bin" "$work/copy.bin"
  sync "$work/copy.bin"
  copies+=("$(elapsed "$start")")
  rm -f "$work/copy.bin"
  sync
done

conversion=$(printf '%s\n' "${conversions[@]}" | median)
copy=$(printf '%s\n' "${copies[@]}" | median)
printf 'module %d bytes; median of %d runs: conversion %.3f s, copy and sync %.3f s, ratio %.2f\n' \
  "$size" "$runs" "$conversion" "$copy" "$(awk -v a="$conversion" -v b="$copy" 'BEGIN { print a / b }')"
