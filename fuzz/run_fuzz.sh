#!/usr/bin/env bash
# Runs the fuzz targets on their seed corpus (bash fuzz/make_corpus.sh first,
# or build the fuzz_corpus target).
#
#   bash fuzz/run_fuzz.sh BUILD [target ...]      (default: every target built)
#
# BUILD is the build folder configured with -DZV_FUZZ=ON. Settings:
#   ZV_FUZZ_SECONDS  time per target (default 60)
#   ZV_FUZZ_RUNS     stop a target after this many executions instead (0: no limit)
#   ZV_FUZZ_JOBS     processes at once, all targets together (default 4)
#   ZV_FUZZ_FORK     0 (default): one process a target, stopping at the first finding;
#                    N: each target in turn with N forked workers (ZV_FUZZ_JOBS ignored),
#                    going on past findings - the long campaign
#   ZV_FUZZ_FLAGS    more libFuzzer flags
# Each target writes BUILD/fuzz/runs/TARGET/: corpus/ (inputs it added),
# findings/ (crash-*, leak-*, timeout-*, oom-* inputs) and log. The exit
# status is 1 when any target found something.
set -uo pipefail
build=$(realpath "${1:?usage: run_fuzz.sh BUILD [target ...]}")
shift
here=$(cd "$(dirname "$0")" && pwd)
fuzz="$build/fuzz"
seconds=${ZV_FUZZ_SECONDS:-60}
runs=${ZV_FUZZ_RUNS:-0}
jobs=${ZV_FUZZ_JOBS:-4}
fork=${ZV_FUZZ_FORK:-0}

# The targets are the fuzz_* executables CMake built (fuzz/CMakeLists.txt
# lists them); each needs its seeds below, and a dictionary when it reads
# pictures.
targets=("$@")
if ((${#targets[@]} == 0)); then
    for exe in "$fuzz"/fuzz_*; do
        [ -f "$exe" ] && [ -x "$exe" ] && targets+=("$(basename "$exe")")
    done
    ((${#targets[@]})) || { echo "run_fuzz: no fuzz targets built in $fuzz" >&2; exit 1; }
fi

seeds_of() {
    case $1 in
    fuzz_dicom_dataset | fuzz_dataset_reader) echo "$fuzz/corpus/dicom" ;;
    fuzz_dicomdir_reader) echo "$fuzz/corpus/dicomdir" ;;
    fuzz_picture_loader) echo "$fuzz/corpus/pictures" ;;
    fuzz_packed_dib) echo "$fuzz/corpus/dib" ;;
    fuzz_clip_source) echo "$fuzz/corpus/clips" ;;
    fuzz_print_response) echo "$fuzz/corpus/print" ;;
    *) echo "run_fuzz: unknown target $1" >&2; return 1 ;;
    esac
}
dict_of() {
    case $1 in
    fuzz_picture_loader | fuzz_packed_dib) echo "$here/picture.dict" ;;
    fuzz_clip_source) echo "$here/clip.dict" ;;
    fuzz_print_response) echo "$here/print.dict" ;;
    *) echo "$here/dicom.dict" ;;
    esac
}

# Sanitizer findings end the process with a report; leaks count too.
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run_one() {
    local target=$1 seeds dir
    seeds=$(seeds_of "$target") || return 1
    [ -x "$fuzz/$target" ] || { echo "run_fuzz: $fuzz/$target is not built" >&2; return 1; }
    [ -d "$seeds" ] || { echo "run_fuzz: no seeds in $seeds (run make_corpus.sh)" >&2; return 1; }
    dir="$fuzz/runs/$target"
    mkdir -p "$dir/corpus" "$dir/findings"
    local flags=(-dict="$(dict_of "$target")" -rss_limit_mb=2048 -timeout=25 -max_total_time="$seconds"
        -artifact_prefix="$dir/findings/" -print_final_stats=1)
    ((runs > 0)) && flags+=(-runs="$runs")
    ((fork > 0)) && flags+=(-fork="$fork" -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1)
    # shellcheck disable=SC2086
    "$fuzz/$target" "${flags[@]}" ${ZV_FUZZ_FLAGS:-} "$dir/corpus" "$seeds" >"$dir/log" 2>&1
    local rc=$?
    local last
    last=$(grep -E '^#[0-9]+' "$dir/log" | tail -1)
    local found
    found=$(find "$dir/findings" -type f -newer "$dir/log.start" | wc -l)
    echo "$target: exit $rc, findings $found; $last"
    ((rc == 0 && found == 0))
}

status=0
for target in "${targets[@]}"; do
    mkdir -p "$fuzz/runs/$target"
    touch "$fuzz/runs/$target/log.start"
done
if ((fork > 0)); then
    for target in "${targets[@]}"; do
        run_one "$target" || status=1
    done
else
    pids=()
    for target in "${targets[@]}"; do
        while (($(jobs -rp | wc -l) >= jobs)); do
            wait -n
        done
        run_one "$target" &
        pids+=($!)
    done
    for pid in "${pids[@]}"; do
        wait "$pid" || status=1
    done
fi
if ((status)); then
    echo "run_fuzz: findings (or a failed run); see $fuzz/runs/*/log and $fuzz/runs/*/findings" >&2
fi
exit $status
