#!/usr/bin/env bash
# Builds the test bench and opens its window, on the data file given as the only argument if
# any. Without a display it says so and prints the start-up report (data set 1, fit test 1,
# 3 terms, or the file's data) through quillon-report instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh app
# Everything configured here is built, so that `cmake --install build/app --prefix ~/.local`
# installs it all: the program, quillon-report and its plotting module, the units' headers
# and CMake package, the desktop entry. The Python package has its own install
# (docs/guide/python.md) and is left out here, whatever Python headers the machine has.
cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DQUILLON_BUILD_TESTS=OFF -DQUILLON_BUILD_BENCH=OFF -DQUILLON_BUILD_PYTHON=OFF >/dev/null
cmake --build build/app -j"$(nproc)" >/dev/null
# A local X display ":N" that has no server behind it counts as no display.
display_ok=false
if [ -n "${WAYLAND_DISPLAY:-}" ]; then
  display_ok=true
elif [ -n "${DISPLAY:-}" ]; then
  case "$DISPLAY" in
    :*) number=${DISPLAY#:}; number=${number%%.*}
        [ -S "/tmp/.X11-unix/X$number" ] && display_ok=true ;;
    *) display_ok=true ;;
  esac
fi
if ! $display_ok; then
  echo "No display found (DISPLAY=${DISPLAY:-unset}); printing the start-up report instead:"
  if [ $# -gt 0 ]; then exec build/app/src/tools/quillon-report --input "$1"; fi
  exec build/app/src/tools/quillon-report
fi
exec build/app/src/app/quillon "$@"
