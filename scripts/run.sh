#!/usr/bin/env bash
# Builds the test bench and opens its window. Without a display it says so and prints the
# start-up report (data set 1, fit test 1, 3 terms) through quillon-report instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh app
cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DQUILLON_BUILD_TESTS=OFF -DQUILLON_BUILD_BENCH=OFF >/dev/null
cmake --build build/app -j"$(nproc)" --target quillon quillon-report >/dev/null
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found (DISPLAY and WAYLAND_DISPLAY are unset); printing the start-up report instead:"
  exec build/app/src/tools/quillon-report
fi
exec build/app/src/testbench/quillon
