#!/bin/sh
# Remakes the screenshots of the README and docs/guide/window.md under Xvfb with openbox
# (Debian: xvfb, openbox):
#   bench/gui/screenshots.sh build/release
# docs/images/window.png: the window at start-up; docs/images/plot-window.png: the window
# and the plot window on 10^5 measured points (a cubic with noise, generated here);
# docs/images/plot-bands.png and plot-degrees.png: the plot window on Lake Huron's yearly
# levels, 4 terms, with its 95% bands, and its degree panel.
set -eu
build=${1:-build/release}
cd "$(dirname "$0")/../.."
cmake --build "$build" --target quillon_screenshots >/dev/null
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
data=$folder/measurements.csv
awk 'BEGIN { srand(5); print "time,signal"
             for (i = 0; i < 100000; i++) { x = i / 99999 * 10
               noise = 0; for (k = 0; k < 12; k++) noise += rand(); noise = (noise - 6) * 0.35
               printf "%.5f,%.5f\n", x, 2 + 1.5*x - 0.42*x*x + 0.031*x*x*x + noise } }' > "$data"
shots="$PWD/$build/bench/gui/quillon_screenshots"
xvfb-run -a -s "-screen 0 1600x1000x24" sh -c "
  openbox >/dev/null 2>&1 &
  sleep 1
  '$shots' window docs/images/window.png
  '$shots' plot docs/images/plot-window.png '$data'
  '$shots' bands docs/images/plot-bands.png tests/data/r/LakeHuron.csv
  '$shots' degrees docs/images/plot-degrees.png tests/data/r/LakeHuron.csv"
