#!/usr/bin/env bash
# Builds everything and runs every check: the test suite (GCC), the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer (clang), a consumer project built against
# an installed copy of the units built alone, the Python package installed by pip into a
# virtual environment with its suite run against that install, one short pass of the
# benchmarks so they never rot, and each fuzz target for FUZZ_SECONDS (default 30), one
# target a core. Each step ends with the seconds it took.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test

jobs=$(nproc)
# The presets' builds and tests take these (cmake --workflow has no -j of its own).
export QT_QPA_PLATFORM=offscreen CTEST_OUTPUT_ON_FAILURE=1
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs CTEST_PARALLEL_LEVEL=$jobs

# Each step's heading, and the seconds the step before it took.
step_name="" step_start=$SECONDS
step() {
  [ -z "$step_name" ] || echo "== $step_name: $((SECONDS - step_start)) s"
  step_name=$1 step_start=$SECONDS
  [ -z "$step_name" ] || echo "== $step_name"
}

step "layout: every C++ file as .clang-format lays it out"
find src tests bench fuzz testing \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 clang-format --dry-run --Werror

step "release build and tests"
# Everything but the Python module, which pip builds below, once, for the package's suite and
# the documentation's Python examples.
cmake --workflow --preset check

step "sanitizer build and tests"
# The Python module is left out: python itself would need the sanitizers' runtime preloaded.
cmake --workflow --preset sanitize

step "the units alone, and a consumer project against their install"
# Built without the engine; their tests ran in the release build, from the same sources
# with the same flags, and are not built a second time here.
rm -rf build/units build/stage build/consumer
cmake --preset units -DQUILLON_BUILD_TESTS=OFF >/dev/null
cmake --build --preset units
cmake --install build/units --prefix build/stage >/dev/null
cmake -S tests/consumer -B build/consumer -G Ninja -DCMAKE_PREFIX_PATH="$PWD/build/stage" >/dev/null
cmake --build build/consumer
build/consumer/consumer

step "the Python package: pip install into a virtual environment, the suite against it"
# Debian's numpy comes through the system site packages; nothing from a package index. The
# build folder _skbuild/ is kept, so a second run only relinks what changed.
root=$PWD
venv=$root/build/venv
version=$(sed -n 's/^version = "\([0-9.]*\)"$/\1/p' pyproject.toml)  # the package's own
[ -x "$venv/bin/python" ] || /usr/bin/python3 -m venv --system-site-packages "$venv"
"$venv/bin/pip" install --quiet --no-build-isolation --no-index .
installed=$("$venv/bin/pip" show quillon | sed -n 's/^Version: //p')
[ "$installed" = "$version" ] || { echo "pip show quillon: version $installed, not $version" >&2; exit 1; }

# One short pass of each benchmark, so that none rots (their figures are not kept). It runs
# beside the rest of this step: pytest and the benchmarks are single-threaded, and the two
# take 37 s together on two cores where they took 54 s one after the other.
bench_pass() {
  build/release/bench/quillon_bench --benchmark_min_time=0.01 >/dev/null
  build/release/bench/quillon_report_bench --benchmark_min_time=0.01 >/dev/null
  build/release/bench/quillon_accuracy >/dev/null
  "$venv/bin/python" bench/python_bench.py --quick >/dev/null
  build/release/bench/gui/quillon_gui_bench --hold-seconds 0.2 --events 50 --big-points 20000 \
    --big-steps 1 --copy-points 20000 --cost-points 20000 --cost-runs 1 >/dev/null
  build/release/bench/quillon_growth --max-points 10000 --repetitions 1 >/dev/null  # 10^7: bench/growth_plot.sh
}
bench_log=build/bench-pass.log
bench_pass >"$bench_log" 2>&1 &
bench_pid=$!
trap 'pkill -P "$bench_pid" 2>/dev/null; kill "$bench_pid" 2>/dev/null || true' EXIT

(cd tests/python && QUILLON_INSTALLED_PREFIX="$venv" QUILLON_VERSION="$version" \
   QUILLON_REPORT="$root/build/release/src/tools/quillon-report" QUILLON_TEST_DATA="$root/tests/data" \
   PYTHONDONTWRITEBYTECODE=1 "$venv/bin/python" -m pytest -q -p no:cacheprovider)
# The documentation's Python examples, against the same install (the release build's
# docs_check ran the rest).
installed_at=$("$venv/bin/python" -c 'import os, quillon; print(os.path.dirname(os.path.dirname(quillon.__file__)))')
PYTHONDONTWRITEBYTECODE=1 "$venv/bin/python" scripts/check_docs.py \
  --report build/release/src/tools/quillon-report --python-path "$installed_at"
# The wheel, from the same build folder, holds the package and nothing else of the project.
rm -rf build/wheel
"$venv/bin/python" -m build --no-isolation --wheel --outdir build/wheel . >/dev/null
"$venv/bin/python" - build/wheel/quillon-"$version"-*.whl <<'PY'
import sys, zipfile
names = zipfile.ZipFile(sys.argv[1]).namelist()
package = sorted(n.split("/", 1)[1] for n in names if n.startswith("quillon/"))
assert [n for n in package if not n.startswith("_quillon.cpython")] == [
    "__init__.py", "_display.py", "_quillon.pyi", "_testing.py", "dask.py", "py.typed"], package
assert all(n.startswith(("quillon/", "quillon-")) for n in names), names
print("wheel:", sys.argv[1], len(names), "files")
PY
# CMake's own install of the package, into the folder that prefix's Python searches: pip's
# build folder, configured again for an install anywhere (the module is not rebuilt; the
# next pip build configures it for a wheel again).
rm -rf build/stage-python
pip_build=$("$venv/bin/python" -c 'from skbuild.constants import CMAKE_BUILD_DIR; print(CMAKE_BUILD_DIR())')
cmake "$pip_build" -DQUILLON_PYTHON_INSTALL_DIR= >/dev/null
cmake --install "$pip_build" --prefix build/stage-python --component python >/dev/null
site=$(/usr/bin/python3 src/python/site_dir.py "$root/build/stage-python")
(cd /tmp && PYTHONPATH="$root/build/stage-python/$site" /usr/bin/python3 -c "
import quillon
assert quillon.__file__.startswith('$root/build/stage-python/'), quillon.__file__
name, x, y = quillon.data_set(1)
print('quillon', quillon.__version__, 'from', quillon.__file__, '- set 1:', quillon.polyfit(x, y, 3).coef)")

step "benchmarks, one short pass (beside the Python step; what is left of it)"
wait "$bench_pid" || { echo "The benchmarks' pass failed:"; cat "$bench_log"; exit 1; }
trap - EXIT

step "fuzzing, ${FUZZ_SECONDS:-30} s a target (the two newest half of it)"
scripts/fuzz.sh

step ""
echo "all checks passed in $SECONDS s"
