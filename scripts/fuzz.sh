#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, ASan and UBSan and runs each for a bounded
# time (FUZZ_SECONDS, default 30; the exact sums' bytes and the orthogonal fit, added
# later, half of it, so that the eight targets take about what the six took) from the
# committed seed corpus. Fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh fuzz
seconds=${FUZZ_SECONDS:-30}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)"
for target in build/fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  work=build/fuzz/work/$name
  rm -rf "$work" && mkdir -p "$work/corpus" "$work/findings"
  cp fuzz/corpus/"$name"/* "$work/corpus/" 2>/dev/null || true
  log=$work/log.txt
  case $name in
    fuzz_exact_sums|fuzz_orthogonal_poly_fit) time=$(( (seconds + 1) / 2 )) ;;
    *) time=$seconds ;;
  esac
  if ! "$target" -max_total_time="$time" -timeout=10 -rss_limit_mb=4096 \
       -artifact_prefix="$work/findings/" "$work/corpus" >"$log" 2>&1; then
    echo "FUZZ FINDING in $name:"; tail -40 "$log"; exit 1
  fi
  runs=$(grep -oE 'Done [0-9]+ runs' "$log" | grep -oE '[0-9]+' || echo "?")
  echo "$name: $runs executions in ${time}s, no findings"
done
