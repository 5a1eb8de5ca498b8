#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: with the sanitizers (Debug,
# build-test) and optimised without them (RelWithDebInfo, build-test-opt), since optimisation
# shows faults that the sanitizers' allocator hides.
set -euo pipefail
cd "$(dirname "$0")"
./deps.sh
jobs="$(nproc)"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"

# build_and_test DIR BUILD_TYPE SANITIZE SHUFFLE_SEED
# Each build runs every test once, in a shuffled order from a seed of its own.
build_and_test() {
    cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE="$2" -DORVA_SANITIZE="$3" -DORVA_SHUFFLE_SEEDS="$4" >/dev/null
    cmake --build "$1" -j "$jobs"
    (cd "$1" && ctest --output-on-failure -j "$jobs" --timeout 600)
}

build_and_test "${ORVA_TEST_BUILD:-build-test}" Debug ON 1
build_and_test "${ORVA_TEST_BUILD_OPT:-build-test-opt}" RelWithDebInfo OFF 2
