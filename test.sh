#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: with the sanitizers (Debug,
# build-test) and optimised without them (RelWithDebInfo, build-test-opt), since optimisation
# shows faults that the sanitizers' allocator hides. The benchmarks build in the optimised tree.
set -euo pipefail
cd "$(dirname "$0")"
./deps.sh
jobs="$(nproc)"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
# This run's compiler-cache results, apart from other builds that share the cache.
mkdir -p .cache
export CCACHE_STATSLOG="$PWD/.cache/ccache-stats.log"
rm -f "$CCACHE_STATSLOG"

# build_and_test DIR BUILD_TYPE SANITIZE SHUFFLE_SEED BENCH
# Each build runs every test once, in a shuffled order from a seed of its own. Line tables (-g1)
# are all the sanitizers' and a debugger's stack traces need, at a fraction of full debug info.
build_and_test() {
    cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE="$2" -DORVA_SANITIZE="$3" -DORVA_SHUFFLE_SEEDS="$4" \
        -DORVA_BENCH="$5" -DORVA_UNITY_TESTS=ON -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
        "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" >/dev/null
    cmake --build "$1" -j "$jobs"
    (cd "$1" && ctest --output-on-failure -j "$jobs" --timeout "${ORVA_TEST_TIMEOUT:-600}")
}

build_and_test "${ORVA_TEST_BUILD:-build-test}" Debug ON 1 OFF
build_and_test "${ORVA_TEST_BUILD_OPT:-build-test-opt}" RelWithDebInfo OFF 2 ON

# How much the compiler cache served, so that a slow run explains itself.
if command -v ccache >/dev/null && [ -f "$CCACHE_STATSLOG" ]; then
    ccache --show-log-stats | awk '/^ *Hits:/ {$1 = $1; print "ccache " $0; exit}'
fi
