#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, ASan and UBSan and runs each for a bounded
# time (FUZZ_SECONDS, default 30; the exact sums' bytes and the orthogonal fit, added
# later, half of it, so that the eight targets take about what the six took) from the
# committed seed corpus, as many targets at a time as there are cores (each fuzzer runs on
# one). Fails on any finding, with the end of that target's log.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh fuzz
seconds=${FUZZ_SECONDS:-30}
cores=$(nproc)
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$cores"

# A target's time: the two newest take half.
seconds_of() {
  case $1 in
    fuzz_exact_sums|fuzz_orthogonal_poly_fit) echo $(( (seconds + 1) / 2 )) ;;
    *) echo "$seconds" ;;
  esac
}

# One target: its corpus copied to a work folder, the run logged there and the fuzzer's
# exit status written beside the log.
run_target() {
  local target=$1 name work time
  name=$(basename "$target")
  work=build/fuzz/work/$name
  rm -rf "$work" && mkdir -p "$work/corpus" "$work/findings"
  cp fuzz/corpus/"$name"/* "$work/corpus/" 2>/dev/null || true
  time=$(seconds_of "$name")
  echo "$time" >"$work/seconds"
  if "$target" -max_total_time="$time" -timeout=10 -rss_limit_mb=4096 \
       -artifact_prefix="$work/findings/" "$work/corpus" >"$work/log.txt" 2>&1; then
    echo 0 >"$work/status"
  else
    echo $? >"$work/status"
  fi
}

# The longest first, so that the cores finish together (alphabetically, one core ran five
# targets and the other three).
targets=()
while read -r _ target; do
  targets+=("$target")
done < <(for target in build/fuzz/fuzz/fuzz_*; do
           [ -x "$target" ] && echo "$(seconds_of "$(basename "$target")") $target"
         done | sort -k1,1nr -k2,2)
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$cores" ]; do wait -n || true; done
  run_target "$target" &
done
wait

found=0
for target in "${targets[@]}"; do
  name=$(basename "$target")
  work=build/fuzz/work/$name
  if [ "$(cat "$work/status" 2>/dev/null)" != 0 ]; then
    echo "FUZZ FINDING in $name:"; tail -40 "$work/log.txt"
    found=1
    continue
  fi
  runs=$(grep -oE 'Done [0-9]+ runs' "$work/log.txt" | grep -oE '[0-9]+' || echo "?")
  echo "$name: $runs executions in $(cat "$work/seconds")s, no findings"
done
exit $found
