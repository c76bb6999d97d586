#!/usr/bin/env bash
# Runs every benchmark for a moment and every fuzz target for a few seconds, so they stay working.
set -euo pipefail
BUILD=$1
for b in "$BUILD"/bin/bench_*; do
  [ -x "$b" ] || continue
  echo "== $b"
  "$b" --benchmark_min_time=0.01 >/dev/null
done
# The program's start-up against the demo broker, reported (a plain build holds it to under 1 s).
if [ -x "$BUILD/bin/KVZ3" ] && [ -x "$BUILD/bin/kvz3-sim" ]; then
  echo "== bench/startup.sh"
  bash "$(dirname "$0")/../bench/startup.sh" "$BUILD" 1
fi
# One fuzz target: five seconds over its corpus; a failure replays the corpus to show the input.
fuzz_one() {
  local f=$1 corpus work
  corpus="fuzz/corpus/$(basename "$f" | sed 's/^fuzz_//')"
  mkdir -p "$corpus"
  if "$f" -help=1 >/dev/null 2>&1; then
    work=$(mktemp -d)
    "$f" -max_total_time=5 -rss_limit_mb=4096 "$work" "$corpus" >/dev/null 2>&1 || { echo "fuzz target $f failed"; "$f" -runs=0 "$corpus"; return 1; }
    rm -rf "$work"
  else
    "$f" "$corpus"/* >/dev/null
  fi
}
# The targets run side by side, as many at once as there are jobs.
JOBS=${KVZ3_JOBS:-$(nproc)}
running=0 failed=0
for f in "$BUILD"/bin/fuzz_*; do
  [ -x "$f" ] || continue
  echo "== $f"
  fuzz_one "$f" &
  running=$((running + 1))
  if [ "$running" -ge "$JOBS" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
[ "$failed" = 0 ] || exit 1
# The soak run, two minutes at CI's pace, where the test build has the started-program probe.
if [ -x "$BUILD/bin/kvz3_app_probe" ] && [ -x "$BUILD/bin/kvz3-sim" ]; then
  echo "== soak"
  bash "$(dirname "$0")/soak.sh" "$BUILD" 120 20
fi
