#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test headless; then runs
# the whole suite once more under AddressSanitizer + UndefinedBehaviorSanitizer,
# and each fuzz target for a minute on its seed corpus (ZV_CI_FUZZ=0 skips the
# fuzz runs). Any failing test and any sanitizer or fuzzer finding fails the run.
#
# Build folders: ./build (or $ZV_BUILD_DIR), ./build-asan ($ZV_ASAN_BUILD_DIR),
# ./build-fuzz ($ZV_FUZZ_BUILD_DIR). ZV_FUZZ_SECONDS sets the fuzz time per target.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${ZV_BUILD_DIR:-$here/build}
asan_build=${ZV_ASAN_BUILD_DIR:-$here/build-asan}
fuzz_build=${ZV_FUZZ_BUILD_DIR:-$here/build-fuzz}
jobs=$(nproc)

bash "$here/scripts/install-deps.sh" test

echo "== The suite"
ZV_BUILD_DIR=$build bash "$here/scripts/build.sh"
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs")

echo "== The suite under AddressSanitizer + UndefinedBehaviorSanitizer"
ZV_BUILD_DIR=$asan_build bash "$here/scripts/build.sh" -DZV_ASAN=ON
# halt_on_error: undefined behaviour ends the test (gcc's checks would only print).
(cd "$asan_build" &&
    ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions="$here/tests/lsan.supp" \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs")

if [[ "${ZV_CI_FUZZ:-1}" != 0 ]]; then
    echo "== Short fuzz runs"
    cmake -S "$here" -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_FUZZ=ON \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
    cmake --build "$fuzz_build" -j"$jobs" --target fuzz_targets fuzz_corpus
    ZV_FUZZ_SECONDS=${ZV_FUZZ_SECONDS:-60} ZV_FUZZ_JOBS=$jobs \
        bash "$here/fuzz/run_fuzz.sh" "$fuzz_build"
fi
