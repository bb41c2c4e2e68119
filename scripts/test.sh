#!/usr/bin/env bash
# Builds everything and runs every check: the test suite, the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, a consumer project built against an
# installed copy of the units built alone, the Python package installed by pip into a
# virtual environment with its suite run against that install, one short pass of the
# benchmarks so they never rot, and each fuzz target for FUZZ_SECONDS (default 30), one
# target a core.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test

jobs=$(nproc)
# The presets' builds and tests take these (cmake --workflow has no -j of its own).
export QT_QPA_PLATFORM=offscreen CTEST_OUTPUT_ON_FAILURE=1
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs CTEST_PARALLEL_LEVEL=$jobs

echo "== layout: every C++ file as .clang-format lays it out"
find src tests bench fuzz testing \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 clang-format --dry-run --Werror

echo "== release build and tests"
# The Python package's tests (label python) run below against its pip install.
cmake --workflow --preset release

echo "== sanitizer build and tests"
# The Python module is left out: python itself would need the sanitizers' runtime preloaded.
cmake --workflow --preset sanitize

echo "== the units alone, and a consumer project against their install"
# Built without the engine; their tests ran in the release build, from the same sources
# with the same flags, and are not built a second time here.
rm -rf build/units build/stage build/consumer
cmake --preset units -DQUILLON_BUILD_TESTS=OFF >/dev/null
cmake --build --preset units
cmake --install build/units --prefix build/stage >/dev/null
cmake -S tests/consumer -B build/consumer -G Ninja -DCMAKE_PREFIX_PATH="$PWD/build/stage" >/dev/null
cmake --build build/consumer
build/consumer/consumer

echo "== the Python package: pip install into a virtual environment, the suite against it"
# Debian's numpy comes through the system site packages; nothing from a package index. The
# build folder _skbuild/ is kept, so a second run only relinks what changed.
root=$PWD
venv=$root/build/venv
version=$(sed -n 's/^version = "\([0-9.]*\)"$/\1/p' pyproject.toml)  # the package's own
[ -x "$venv/bin/python" ] || /usr/bin/python3 -m venv --system-site-packages "$venv"
"$venv/bin/pip" install --quiet --no-build-isolation --no-index .
installed=$("$venv/bin/pip" show quillon | sed -n 's/^Version: //p')
[ "$installed" = "$version" ] || { echo "pip show quillon: version $installed, not $version" >&2; exit 1; }
(cd tests/python && QUILLON_INSTALLED_PREFIX="$venv" QUILLON_VERSION="$version" \
   QUILLON_REPORT="$root/build/release/src/tools/quillon-report" QUILLON_TEST_DATA="$root/tests/data" \
   PYTHONDONTWRITEBYTECODE=1 "$venv/bin/python" -m pytest -q -p no:cacheprovider)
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
# CMake's own install of the package, into the folder that prefix's Python searches.
rm -rf build/stage-python
cmake --install build/release --prefix build/stage-python --component python >/dev/null
site=$(/usr/bin/python3 src/python/site_dir.py "$root/build/stage-python")
(cd /tmp && PYTHONPATH="$root/build/stage-python/$site" /usr/bin/python3 -c "
import quillon
assert quillon.__file__.startswith('$root/build/stage-python/'), quillon.__file__
name, x, y = quillon.data_set(1)
print('quillon', quillon.__version__, 'from', quillon.__file__, '- set 1:', quillon.polyfit(x, y, 3).coef)")

echo "== benchmarks, one short pass"
build/release/bench/quillon_bench --benchmark_min_time=0.01 >/dev/null
build/release/bench/quillon_report_bench --benchmark_min_time=0.01 >/dev/null
build/release/bench/quillon_accuracy >/dev/null
"$venv/bin/python" bench/python_bench.py --quick >/dev/null
build/release/bench/gui/quillon_gui_bench --hold-seconds 0.2 --events 50 --big-points 20000 --big-steps 1 \
  --copy-points 20000 --cost-points 20000 --cost-runs 1 >/dev/null
build/release/bench/quillon_growth --max-points 10000 --repetitions 1 >/dev/null  # 10^7: bench/growth_plot.sh
echo "== fuzzing, ${FUZZ_SECONDS:-30} s a target (the two newest half of it)"
scripts/fuzz.sh

echo "all checks passed"
