#!/usr/bin/env bash
# Start-up time: the real program started against the demo broker, headless, from process start
# to logged in with its first stored quote. The program writes both times into its trace log, in
# milliseconds after its own process started ("trade login complete, N ms ...", "quotes
# received: ..., the first N ms ..."); the later of the two is a run's figure. Prints each run and
# the median against the goal (under 1 s; a sanitizer build is several times slower, so only a
# plain build's figure is held against it).
#   bash bench/startup.sh BUILD [RUNS]
set -euo pipefail
BUILD=${1:?build folder}
RUNS=${2:-3}
BIN=$(cd "$BUILD/bin" && pwd)
[ -x "$BIN/KVZ3" ] && [ -x "$BIN/kvz3-sim" ] || { echo "startup: $BIN has no KVZ3 or kvz3-sim"; exit 1; }
WORK=$(mktemp -d)
SIM_PID=""
APP_PID=""
cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null && wait "$APP_PID" 2>/dev/null || true
  [ -n "$SIM_PID" ] && kill "$SIM_PID" 2>/dev/null && wait "$SIM_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
# The user's folders of the runs live in the scratch folder; the broker listens on free ports and
# writes them, with the demo login, into the program folder's configuration as the run command's
# broker does.
for d in run cfg data home; do mkdir -p "$WORK/$d"; chmod 700 "$WORK/$d"; done
export XDG_RUNTIME_DIR=$WORK/run XDG_CONFIG_HOME=$WORK/cfg XDG_DATA_HOME=$WORK/data HOME=$WORK/home
export QT_QPA_PLATFORM=offscreen
"$BIN/kvz3-sim" --config "$BIN" --port 0 --gateway-port 0 --web-port 0 --web-tls-port 0 \
  --gateway-db "$WORK/gateway.sqlite" >"$WORK/sim.txt" 2>&1 &
SIM_PID=$!
for _ in $(seq 1 200); do grep -q "kvz3-sim: ready" "$WORK/sim.txt" 2>/dev/null && break; sleep 0.1; done
grep -q "kvz3-sim: ready" "$WORK/sim.txt" || { echo "startup: the demo broker did not start"; cat "$WORK/sim.txt"; exit 1; }
mkdir -p "$BIN/log"
figures=()
for run in $(seq 1 "$RUNS"); do
  TRACE="$BIN/log/$(date +%Y-%-m-%-d).txt"
  FROM=$(( $( (cat "$TRACE" 2>/dev/null || true) | wc -l) + 1 ))
  "$BIN/KVZ3" >"$WORK/app.txt" 2>&1 &
  APP_PID=$!
  login="" quotes=""
  for _ in $(seq 1 600); do
    new=$(tail -n +"$FROM" "$TRACE" 2>/dev/null || true)
    login=$(sed -n 's/.*trade login complete, \([0-9-]*\) ms after the process started.*/\1/p' <<<"$new" | head -n 1)
    quotes=$(sed -n 's/.*quotes received: .*, the first \([0-9-]*\) ms after the process started.*/\1/p' <<<"$new" | head -n 1)
    [ -n "$login" ] && [ -n "$quotes" ] && break
    kill -0 "$APP_PID" 2>/dev/null || break
    sleep 0.1
  done
  kill "$APP_PID" 2>/dev/null || true
  wait "$APP_PID" 2>/dev/null || true
  APP_PID=""
  if [ -z "$login" ] || [ -z "$quotes" ]; then
    echo "startup: run $run did not log in with quotes within a minute; see $TRACE"
    exit 1
  fi
  ms=$(( login > quotes ? login : quotes ))
  echo "run $run: trade login complete $login ms, first quote stored $quotes ms after process start: $ms ms"
  figures+=("$ms")
done
median=$(printf '%s\n' "${figures[@]}" | sort -n | sed -n "$(( (RUNS + 1) / 2 ))p")
verdict="not met"
[ "$median" -lt 1000 ] && verdict="met"
echo "start-up to logged in with first quotes: median $median ms of $RUNS runs (goal < 1000 ms in a plain build: $verdict)"
