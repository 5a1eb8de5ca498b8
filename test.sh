#!/usr/bin/env bash
# Installs what is missing, builds the emulator with the sanitizers and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./deps.sh
jobs="$(nproc)"
build="${ORVA_TEST_BUILD:-build-test}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVA_SANITIZE=ON >/dev/null
cmake --build "$build" -j "$jobs"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 600
