#!/usr/bin/env bash
# Installs, from Debian's packages, whatever of the project's needs is missing.
# Usage: scripts/deps.sh [app|test]   (default: app; test adds what the tests and benchmarks need)
set -euo pipefail

app=(cmake ninja-build g++ libcli11-dev nlohmann-json3-dev qt6-base-dev fonts-liberation)
test=(libgtest-dev libgmock-dev libbenchmark-dev libgsl-dev libeigen3-dev libgmp-dev xvfb xauth)

wanted=("${app[@]}")
case "${1:-app}" in
  app) ;;
  test) wanted+=("${test[@]}") ;;
  *) echo "usage: $0 [app|test]" >&2; exit 2 ;;
esac

missing=()
for pkg in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
