#!/usr/bin/env bash
# A SoundFont import against the floor of writing the same bytes: copying
# the directory the import wrote (cp -r) and syncing its filesystem
# (sync -f), in paired, interleaved rounds.
#
#   bench/import_vs_copy.sh [BUILD-DIR] [ROUNDS] [SOUNDFONT]
#
# BUILD-DIR (default build) holds cli/korven-convert and the timing helper
# bench/paired-times/korven-paired-times (see bench/convert_vs_copy.sh);
# SOUNDFONT defaults to /usr/share/sounds/sf2/FluidR3_GM.sf2 (package
# fluid-soundfont-gm). Each round times one `import-sf2` and one copy of
# its output, in turn; their ratio is that round's figure, and the helper
# prints every round, the median ratio with its quartiles and range, and
# each side's peak memory. Before each side its target is removed and the
# disks are synced, untimed, so that both write new files.
# BENCH_REALTIME=1 (as root) runs the rounds at a real-time priority.
set -euo pipefail

build=${1:-build}
rounds=${2:-21}
soundfont=${3:-/usr/share/sounds/sf2/FluidR3_GM.sf2}
convert=$build/cli/korven-convert
timer=$build/bench/paired-times/korven-paired-times
[ -x "$convert" ] || { echo "no korven-convert at $convert" >&2; exit 2; }
[ -x "$timer" ] || { echo "no timing helper at $timer (build with KORVEN_BUILD_BENCH)" >&2; exit 2; }
[ -f "$soundfont" ] || { echo "$soundfont is absent" >&2; exit 2; }
run_timer=("$timer")
[ "${BENCH_REALTIME:-0}" = 1 ] && run_timer=(chrt -f 10 "$timer")

# The work directory in $BENCH_DIR (default $TMPDIR or /tmp: see that it is
# a disk, not a tmpfs).
work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/import_vs_copy.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$convert" import-sf2 "$soundfont" "$work/source" -q
sync

echo "korven-convert $convert; $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg); real-time priority: ${BENCH_REALTIME:-0}"
echo "filesystem of the work directory: $(stat -f -c %T "$work")"
echo
echo "== import-sf2 $(basename "$soundfont"): $(find "$work/source" -type f | wc -l) files, $(du -sb "$work/source" | cut -f1) bytes"
"${run_timer[@]}" --rounds "$rounds" --warmup 1 --label-a import --label-b "cp+sync" \
  --prep-a rm -rf "$work/import" \; --prep-a sync \; \
  --run-a "$convert" import-sf2 "$soundfont" "$work/import" -q \; \
  --prep-b rm -rf "$work/copy" \; --prep-b sync \; \
  --run-b cp -r "$work/source" "$work/copy" \; --run-b sync -f "$work/copy" \;
# The patch set names the directory it was written to: the instruments are compared.
for f in "$work"/source/*.xi; do
  cmp -s "$f" "$work/import/$(basename "$f")" || { echo "the import changed between runs: $f" >&2; exit 1; }
done
