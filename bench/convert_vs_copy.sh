#!/usr/bin/env bash
# End-to-end conversion time against the floor of writing the same bytes:
# copying the produced module to a new file and syncing its filesystem
# (cp + sync -f), in paired, interleaved rounds.
#
#   bench/convert_vs_copy.sh [BUILD-DIR] [ROUNDS]
#
# BUILD-DIR (default build) holds cli/korven-convert and the timing helper
# bench/paired-times/korven-paired-times. The song is playmidi's jazz.mid
# (package playmidi), converted twice:
#   freepats   with the patch set that import-timidity makes of freepats'
#              TiMidity++ configuration (package freepats)
#   FluidR3_GM with --soundfont /usr/share/sounds/sf2/FluidR3_GM.sf2
#              (package fluid-soundfont-gm), its import cached beforehand
# Each round times one conversion and one copy of the module, in turn, and
# their ratio is that round's figure; the helper prints every round and the
# median ratio with its quartiles and range, and each side's peak memory.
# Only the helper's clock runs inside the timed intervals: no other process
# is started there. Before each side its target is removed and the disks
# are synced, untimed, so that both write a new file.
# On a machine that others share, BENCH_REALTIME=1 (as root) runs the
# rounds at a real-time priority (chrt -f 10), so that other processes
# don't take the cores in the middle of a timed run.
set -euo pipefail

build=${1:-build}
rounds=${2:-21}
convert=$build/cli/korven-convert
timer=$build/bench/paired-times/korven-paired-times
song_gz=/usr/share/doc/playmidi/examples/jazz.mid.gz
timidity_cfg=/etc/timidity/freepats.cfg
soundfont=/usr/share/sounds/sf2/FluidR3_GM.sf2
[ -x "$convert" ] || { echo "no korven-convert at $convert" >&2; exit 2; }
[ -x "$timer" ] || { echo "no timing helper at $timer (build with KORVEN_BUILD_BENCH)" >&2; exit 2; }
run_timer=("$timer")
[ "${BENCH_REALTIME:-0}" = 1 ] && run_timer=(chrt -f 10 "$timer")
[ -f "$song_gz" ] || { echo "$song_gz is absent (package playmidi)" >&2; exit 2; }
[ -f "$timidity_cfg" ] || { echo "$timidity_cfg is absent (package freepats)" >&2; exit 2; }
[ -f "$soundfont" ] || { echo "$soundfont is absent (package fluid-soundfont-gm)" >&2; exit 2; }

# The work directory in $BENCH_DIR (default $TMPDIR or /tmp: see that it is
# a disk, not a tmpfs), and the SoundFont cache inside it so that a user's
# own is left alone.
work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/convert_vs_copy.XXXXXX")
trap 'rm -rf "$work"' EXIT
export XDG_CACHE_HOME=$work/cache
zcat "$song_gz" > "$work/jazz.mid"
"$convert" import-timidity "$timidity_cfg" "$work/freepats.kvp" -q

echo "korven-convert $convert; $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg); real-time priority: ${BENCH_REALTIME:-0}"
echo "filesystem of the work directory: $(stat -f -c %T "$work")"

# compare NAME OPTIONS...: the conversion with these options against a copy
# of its module.
compare() {
  local name=$1
  shift
  local module=$work/jazz-$name.xm
  "$convert" --no-settings "$@" -q -o "$module" "$work/jazz.mid" # imports, warms the caches
  cp "$module" "$work/source-$name.bin"
  sync
  echo
  echo "== jazz.mid with $name: module $(stat -c %s "$module") bytes"
  "${run_timer[@]}" --rounds "$rounds" --warmup 1 --label-a convert --label-b "cp+sync" \
    --prep-a rm -f "$module" \; --prep-a sync \; \
    --run-a "$convert" --no-settings "$@" -q -o "$module" "$work/jazz.mid" \; \
    --prep-b rm -f "$work/copy.bin" \; --prep-b sync \; \
    --run-b cp "$work/source-$name.bin" "$work/copy.bin" \; --run-b sync -f "$work/copy.bin" \;
  cmp -s "$module" "$work/source-$name.bin" || { echo "the module changed between runs" >&2; exit 1; }
}

compare freepats --patches "$work/freepats.kvp"
compare FluidR3_GM --soundfont "$soundfont"
