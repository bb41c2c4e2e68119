#!/bin/sh
# Runs the growth benchmark and draws the CPU time of each fit against the number of
# points on log axes with gnuplot (Debian: gnuplot-nox): docs/images/growth.svg, with the
# table it is drawn from in docs/images/growth.tsv (both shown in docs/benchmarks.md). Takes
# a few minutes: the largest fits have ten million points.
#   bench/growth_plot.sh [build-dir]   (default: build/release)
#   bench/growth_plot.sh --plot-only   (redraws docs/images/growth.svg from its table)
set -eu
cd "$(dirname "$0")/.."
if [ "${1:-}" != --plot-only ]; then
  build=${1:-build/release}
  [ -x "$build/bench/quillon_growth" ] || {
    echo "missing $build/bench/quillon_growth: cmake --build $build --target quillon_growth" >&2
    exit 1
  }
  "$build/bench/quillon_growth" --table docs/images/growth.tsv
fi
command -v gnuplot >/dev/null || { echo "gnuplot is missing (Debian: gnuplot-nox)" >&2; exit 1; }
gnuplot <<'EOF'
set terminal svg size 820,540 dynamic noenhanced font "Liberation Sans,13" background "white"
set output "docs/images/growth.svg"
set datafile separator "\t"
set logscale xy
set format x "%.0e"
set format y "%.0e"
set xrange [5e3:2e7]
set xlabel "points"
set ylabel "CPU time of one fit (s)"
set title "Polynomial least squares: time against points (solid: 4 terms, dashed: 8 terms)"
set key top left Left reverse
set grid
fits = "PolyFit PolynomialCurveFit OrthogonalPolyFit gsl_multifit_linear numpy.polyfit numpy.Polynomial.fit"
terms = "4 8"
series(fit, t) = sprintf("< awk -F'\t' '$3 == \"%s\" && $2 == %s' docs/images/growth.tsv", fit, t)
plot for [j=1:2] for [i=1:words(fits)] series(word(fits, i), word(terms, j)) \
       using 1:($4 * $1 * 1e-9) with linespoints lc i dt j pt 7 ps 0.6 lw 1.5 \
       title (j == 1 ? word(fits, i) : "")
EOF
echo "docs/images/growth.svg drawn from docs/images/growth.tsv"
