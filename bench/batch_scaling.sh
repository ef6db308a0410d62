#!/usr/bin/env bash
# How a batch dry run scales with --jobs: a few hundred real MIDI files
# (those that Debian's packages ship, each copied several times into its own
# folder), converted with freepats' imported set by one korven-convert
# process, at 1 job against 2, 4, 8 and every core, in paired, interleaved
# rounds. Each round's figure is the speed-up: the time at 1 job over the
# time at N jobs.
#
#   bench/batch_scaling.sh [BUILD-DIR] [ROUNDS] [FILES]
#
# BUILD-DIR (default build) holds cli/korven-convert and
# bench/paired-times/korven-paired-times; FILES (default 340) is about how
# many MIDI files the batch has. Packages: freepats, and any of
# planetblupi-music-midi, playmidi, mma, chuck-data (tools/install-deps.sh).
# The machine should be otherwise idle: other processes take the cores that
# the jobs need, and the helper also prints each side's CPU time, whose
# growth with N is what contention inside the program costs.
# On a machine that others share, BENCH_REALTIME=1 (as root) runs the
# rounds at a real-time priority (chrt -f 10), so that other processes
# don't take the cores in the middle of a timed run.
set -euo pipefail

build=${1:-build}
rounds=${2:-9}
wanted=${3:-340}
convert=$build/cli/korven-convert
timer=$build/bench/paired-times/korven-paired-times
timidity_cfg=/etc/timidity/freepats.cfg
[ -x "$convert" ] || { echo "no korven-convert at $convert" >&2; exit 2; }
[ -x "$timer" ] || { echo "no timing helper at $timer (build with KORVEN_BUILD_BENCH)" >&2; exit 2; }
run_timer=("$timer")
[ "${BENCH_REALTIME:-0}" = 1 ] && run_timer=(chrt -f 10 "$timer")
[ -f "$timidity_cfg" ] || { echo "$timidity_cfg is absent (package freepats)" >&2; exit 2; }

work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/batch_scaling.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/one"
n=0
while IFS= read -r -d '' f; do
  n=$((n + 1))
  cp "$f" "$work/one/$(printf '%03d' "$n")_$(basename "$f")"
done < <(find /usr/share/planetblupi/music /usr/share/doc/mma /usr/share/mma /usr/share/doc/chuck-data \
  /usr/share/doc/timidity -iname '*.mid' -print0 2>/dev/null)
for g in /usr/share/doc/playmidi/examples/*.mid.gz; do
  [ -f "$g" ] || continue
  n=$((n + 1))
  zcat "$g" > "$work/one/$(printf '%03d' "$n")_$(basename "$g" .gz)"
done
[ "$n" -gt 0 ] || { echo "no MIDI files found (packages planetblupi-music-midi, mma, playmidi)" >&2; exit 2; }
copies=$(( (wanted + n - 1) / n ))
sets=()
for c in $(seq "$copies"); do
  cp -r "$work/one" "$work/set$c"
  sets+=("$work/set$c")
done
rm -rf "$work/one"
"$convert" import-timidity "$timidity_cfg" "$work/freepats.kvp" -q
cores=$(nproc)

echo "korven-convert $convert; $cores cores; load $(cut -d' ' -f1-3 /proc/loadavg); real-time priority: ${BENCH_REALTIME:-0}"
echo "batch: $((n * copies)) MIDI files ($n distinct, $copies copies of each), --dry-run"
for jobs in 2 4 8 "$cores"; do
  echo
  echo "== 1 job against $jobs"
  "${run_timer[@]}" --rounds "$rounds" --warmup 1 --label-a "1 job" --label-b "$jobs jobs" \
    --run-a "$convert" --no-settings --patches "$work/freepats.kvp" -q --dry-run -j 1 "${sets[@]}" \; \
    --run-b "$convert" --no-settings --patches "$work/freepats.kvp" -q --dry-run -j "$jobs" "${sets[@]}" \;
done
echo
echo "load at the end $(cut -d' ' -f1-3 /proc/loadavg)"
