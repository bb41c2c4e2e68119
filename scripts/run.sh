#!/usr/bin/env bash
# Builds the test bench and opens its window. Without a display it says so and prints the
# start-up report (data set 1, fit test 1, 3 terms) through quillon-report instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j"$(nproc)" --target quillon quillon-report >/dev/null
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found (DISPLAY and WAYLAND_DISPLAY are unset); printing the start-up report instead:"
  exec build/release/src/tools/quillon-report
fi
exec build/release/src/testbench/quillon
