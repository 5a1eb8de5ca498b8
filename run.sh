#!/usr/bin/env bash
# Installs what is missing, builds and starts the emulator (under Xvfb when
# there is no display).
set -euo pipefail
cd "$(dirname "$0")"
./deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVA_TESTS=OFF -DORVA_BENCH=OFF >/dev/null
cmake --build build -j "$(nproc)"
exe=build/host/orva-emulator
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$exe" "$@"
fi
exec "$exe" "$@"
