#!/usr/bin/env bash
# Installs, from Debian's packages, whatever of the project's needs is missing.
# Usage: scripts/deps.sh [app|test|fuzz|python]
#   app: what the program needs; test: the tests and benchmarks too (numpy for the growth
#   benchmark, gnuplot to draw it, the Python package's build and checks, dask and its
#   distributed scheduler for quillon.dask's tests, matplotlib for FitResult.plot()'s,
#   clang-format for the layout check, jsonschema for the documentation's check, clang and
#   its sanitizers' runtime for the sanitizer build, lld, which the presets link with);
#   fuzz: clang, libFuzzer and lld; python: only what
#   `pip install --no-build-isolation .` needs to build and install the Python package into
#   a virtual environment (docs/guide/python.md).
set -euo pipefail

app=(cmake ninja-build g++ libcli11-dev nlohmann-json3-dev qt6-base-dev qt6-svg-dev libgmp-dev libboost-math-dev fonts-liberation)
python=(cmake ninja-build g++ libgmp-dev libboost-math-dev python3-dev python3-numpy pybind11-dev python3-skbuild python3-venv)
test=(libgtest-dev libgmock-dev libbenchmark-dev libgsl-dev libeigen3-dev libgmp-dev xvfb xauth locales desktop-file-utils
      "${python[@]}" python3-pytest python3-build mypy gnuplot-nox python3-dask python3-distributed python3-pandas
      clang-format python3-jsonschema python3-matplotlib clang-14 libclang-rt-14-dev lld)

fuzz=(clang-14 libclang-rt-14-dev libfuzzer-14-dev lld)

wanted=("${app[@]}")
case "${1:-app}" in
  app) ;;
  test) wanted+=("${test[@]}") ;;
  fuzz) wanted+=("${fuzz[@]}") ;;
  python) wanted=("${python[@]}") ;;
  *) echo "usage: $0 [app|test|fuzz|python]" >&2; exit 2 ;;
esac

missing=()
for pkg in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The tests of the decimal mark run the report under a German locale.
if [ "${1:-app}" = test ] && ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  echo "Generating the de_DE.UTF-8 locale"
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
