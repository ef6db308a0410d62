#!/usr/bin/env bash
# Runs the fuzz targets of a fuzz build for a bounded time each, on their
# seeds, their kept regression inputs and a working corpus in the build tree.
#
#   fuzz/run.sh BUILD_DIR SECONDS [PARALLEL] [TARGET...]
#
# Every target runs with the memory and time bounds of fuzz/README.md. Exits
# non-zero when any target finds a crash, a leak, a hang or too much memory;
# the input is left in BUILD_DIR/fuzz-artifacts/<target>/.
set -euo pipefail

build=$(cd "$1" && pwd)
seconds=$2
parallel=${3:-1}
shift $(($# < 3 ? $# : 3))
src=$(cd "$(dirname "$0")/.." && pwd)

all=(midi_memory midi_tracklist instrument_xi instrument_pat instrument_smp instrument_ist
     wave ini patchset ultrasound pipeline soundfont timidity)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")

# Largest input per target: several times the largest seed, small enough that
# one execution stays quick.
max_len() {
    case $1 in
        ini|ultrasound|timidity) echo 4096 ;;
        pipeline|patchset) echo 8192 ;;
        *) echo 16384 ;;
    esac
}

rm -rf "$build/fuzz-seeds"
"$build/fuzz/fuzz_seeds" "$build/fuzz-seeds"

run_one() {
    local t=$1
    local corpus="$build/fuzz-corpus/$t" art="$build/fuzz-artifacts/$t" log="$build/fuzz-logs/$t.log"
    mkdir -p "$corpus" "$art" "$(dirname "$log")"
    local dirs=("$corpus" "$build/fuzz-seeds/$t")
    [ -d "$src/tests/regression/$t" ] && dirs+=("$src/tests/regression/$t")
    if ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0 UBSAN_OPTIONS=print_stacktrace=1 \
        "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=512 -malloc_limit_mb=128 \
        -max_len="$(max_len "$t")" -print_final_stats=1 -artifact_prefix="$art/" ${KORVEN_FUZZ_FLAGS:-} \
        "${dirs[@]}" >"$log" 2>&1; then
        echo "fuzz $t: ok, $(grep -ao 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs," \
             "$(grep -aE '^#[0-9]+' "$log" | tail -1 | grep -oE 'cov: [0-9]+ ft: [0-9]+')"
    else
        echo "fuzz $t: FAILED (log $log, input in $art/)"
        grep -aE 'ERROR|SUMMARY|broken promise' "$log" | head -5
        return 1
    fi
}
export -f run_one max_len
export build src seconds KORVEN_FUZZ_FLAGS

printf '%s\n' "${targets[@]}" | xargs -P "$parallel" -I{} bash -c 'run_one {}'
