#!/usr/bin/env bash
# Writes builtin_reports.txt: what quillon-report prints for every built-in set (0 to 11,
# the two beyond the range included), fit test (1 to 3) and number of terms (2 to 15), in
# the C locale. Each run is a line "== set S, test T, terms N: status X" followed by what it
# wrote, standard output first, then standard error (behind "stderr: "). The report tests
# compare the engine's lines and quillon-report's with it; run this again only when a
# report is meant to change, and read the diff.
#   tests/data/golden/make_builtin_reports.sh build/release/src/tools/quillon-report
set -euo pipefail
report=${1:?usage: $0 PATH/TO/quillon-report}
out=$(dirname "$0")/builtin_reports.txt
export LC_ALL=C
{
  for set in $(seq 0 11); do
    for test in 1 2 3; do
      for terms in $(seq 2 15); do
        status=0
        text=$("$report" --data-set "$set" --test "$test" --terms "$terms" --no-warn 2>/tmp/golden.err) || status=$?
        echo "== set $set, test $test, terms $terms: status $status"
        [ -z "$text" ] || printf '%s\n' "$text"
        sed 's/^/stderr: /' /tmp/golden.err
      done
    done
  done
} > "$out"
rm -f /tmp/golden.err
echo "wrote $out"
