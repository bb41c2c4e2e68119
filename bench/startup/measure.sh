#!/bin/sh
# Times start-up to first paint of the test bench program against a bare Qt Widgets program
# showing an empty window, and against the same window with one line of text, on Qt's
# offscreen platform and under Xvfb, with hyperfine. Each program ends itself right after
# its first paint. hyperfine's summary gives the ratios ("... ran 1.10 ± 0.05 times faster
# than ...").
#   bench/startup/measure.sh [build-dir]      (default: build; RUNS=40 by default)
set -eu
build=${1:-build}
dir=$build/bench/startup
for program in bare_startup bare_text_startup quillon_startup; do
  [ -x "$dir/$program" ] || {
    echo "missing $dir/$program: cmake --build $build --target $program" >&2
    exit 1
  }
done
runs=${RUNS:-40}
set -- "$dir/bare_startup" "$dir/bare_text_startup" "$dir/quillon_startup"

echo "== offscreen"
QT_QPA_PLATFORM=offscreen hyperfine -N --warmup 5 --runs "$runs" "$@"

echo "== Xvfb"
xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" \
  env QT_QPA_PLATFORM=xcb hyperfine -N --warmup 5 --runs "$runs" "$@"
