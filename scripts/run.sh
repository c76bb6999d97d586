#!/usr/bin/env bash
# Installs, builds and starts the terminal against the demo broker on loopback.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${KVZ3_BUILD:-build}
# One start of this folder at a time, from the package check until its terminal runs: a second
# run command started meanwhile would build in the same folder and start a second broker over the
# first one's files. It waits, then finds the terminal running and brings it to the front.
mkdir -p "$BUILD"
exec 9> "$BUILD/run.lock"
if ! flock -n 9; then
  echo "Another run command of this folder is starting the terminal: waiting for it."
  flock 9
fi
bash scripts/install-deps.sh
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
# Same compiler as the test command (its warnings are the ones the code is kept clean of).
export CC=${CC:-clang} CXX=${CXX:-clang++}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVZ3_BUILD_TESTS=OFF
cmake --build "$BUILD" -j "$(nproc)"
BIN="$BUILD/bin"
# Starts the terminal with the given arguments, under Xvfb when there is no display.
start_terminal() {
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: starting the terminal under Xvfb."
    xvfb-run -a -s "-screen 0 1920x1080x24" "$BIN/KVZ3" "$@"
  else
    "$BIN/KVZ3" "$@"
  fi
}
# The program a process runs, also when the build has replaced its file since it started.
exe_of() { local e; e=$(readlink "/proc/$1/exe" 2>/dev/null) || return 0; echo "${e% (deleted)}"; }
SIM="$BIN/kvz3-sim"
PIDFILE="$BIN/config/kvz3-sim.pid"
READY="$BIN/config/kvz3-sim.ready"
SIM_PID=""
# The pid of this folder's demo broker while it runs (only our own program counts).
broker_running() {
  local pid
  pid=$(cat "$PIDFILE" 2>/dev/null || true)
  if [ -n "$pid" ] && [ "$(exe_of "$pid")" = "$(readlink -f "$SIM")" ]; then echo "$pid"; fi
}
# Stops a broker: asked first, then forced after ten seconds.
stop_broker() {
  kill "$1" 2>/dev/null || true
  for _ in $(seq 1 100); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
  kill -9 "$1" 2>/dev/null || true
}
# Starts the demo broker with the given options and waits until it has written all of the
# terminal's configuration (its trust file and keys among it). Only this start's marker counts:
# one left by an earlier broker would let the terminal go on before this one has its addresses.
# KVZ3_SIM_ARGS: the broker's own options (faults to try), split at spaces. With SIM_LOG set, the
# broker writes its messages there (one that outlives this script must not hold its console).
start_broker() {
  rm -f "$READY"
  mkdir -p "$BIN/config"
  if [ -n "${SIM_LOG:-}" ]; then
    # shellcheck disable=SC2086
    "$SIM" --config "$BIN" ${KVZ3_SIM_ARGS:-} "$@" 9>&- >> "$SIM_LOG" 2>&1 < /dev/null &
  else
    # shellcheck disable=SC2086
    "$SIM" --config "$BIN" ${KVZ3_SIM_ARGS:-} "$@" 9>&- &
  fi
  SIM_PID=$!
  echo "$SIM_PID" > "$PIDFILE"
  until [ -f "$READY" ]; do
    if ! kill -0 "$SIM_PID" 2>/dev/null; then
      local where=${SIM_LOG:+in $SIM_LOG}
      echo "The demo broker kvz3-sim did not start (see its messages ${where:-above})." >&2
      exit 1
    fi
    sleep 0.1
  done
}
# A terminal of this folder still running (the run command started twice, or its script killed)
# keeps its broker: this start only brings that terminal to the front, as a second start does.
# Its broker gone meanwhile (killed), the broker starts again on the ports the terminal knows, so
# that the terminal's login goes through again; the terminal's own run command stops it with the
# terminal.
TERMINAL=$(readlink -f "$BIN/KVZ3")
for proc in /proc/[0-9]*; do
  if [ "$(exe_of "${proc#/proc/}")" = "$TERMINAL" ]; then
    if [ -x "$SIM" ] && [ -z "$(broker_running)" ] && [ -f "$READY" ]; then
      port() { sed -n "s/^$1=\([0-9][0-9]*\)\$/\1/p" "$READY"; }
      feed=$(port feed) gateway=$(port gateway) web=$(port web) webtls=$(port webtls)
      if [ -n "$feed" ] && [ -n "$gateway" ] && [ -n "$web" ] && [ -n "$webtls" ]; then
        echo "The demo broker of the running terminal has ended: starting it again on its ports; log in again in the terminal."
        mkdir -p "$BIN/log"
        # A broker that cannot start again (its ports taken meanwhile) has said why; the terminal
        # still comes to the front.
        (SIM_LOG="$BIN/log/kvz3-sim.txt" start_broker --port "$feed" --gateway-port "$gateway" --web-port "$web" \
          --web-tls-port "$webtls") || true
      fi
    fi
    echo "KVZ3 is already running from $BIN (pid ${proc#/proc/}): bringing it to the front."
    flock -u 9
    start_terminal "$@" 9>&-
    exit 0
  fi
done
WATCH_PID=""
UNLOCK_PID=""
cleanup() {
  [ -n "$WATCH_PID" ] && kill "$WATCH_PID" 2>/dev/null || true
  [ -n "$UNLOCK_PID" ] && kill "$UNLOCK_PID" 2>/dev/null || true
  if [ -n "$SIM_PID" ]; then
    kill "$SIM_PID" 2>/dev/null || true
    wait "$SIM_PID" 2>/dev/null || true
    # A broker a later start brought back for this terminal goes with it too.
    local again
    again=$(broker_running)
    if [ -n "$again" ]; then stop_broker "$again"; fi
    rm -f "$PIDFILE"
  fi
}
trap cleanup EXIT
# A stopped script stops its broker too (the trap runs once the terminal in front has ended).
trap 'exit 130' INT
trap 'exit 143' TERM
if [ -x "$SIM" ]; then
  # A broker an earlier run left behind (its script killed) would share this folder's book and
  # configuration with the new one: it is stopped first. Only our own program is signalled.
  old=$(broker_running)
  if [ -n "$old" ]; then
    echo "Stopping the demo broker left running by an earlier run (pid $old)."
    stop_broker "$old"
  fi
  rm -f "$PIDFILE"
  start_broker
fi
# Says on the console when the terminal's data layer has its first quotes (or why its demo login
# did not start), from the lines this run adds to the day's trace log.
TRACE="$BIN/log/$(date +%Y-%-m-%-d).txt"
mkdir -p "$BIN/log"
FROM=$(( $( (cat "$TRACE" 2>/dev/null || true) | wc -l) + 1 ))
(
  for _ in $(seq 1 120); do
    line=$(tail -n +"$FROM" "$TRACE" 2>/dev/null | grep -E "quotes received|demo login skipped" | tail -n 1 || true)
    if [ -n "$line" ]; then echo "KVZ3: ${line##*] }"; exit 0; fi
    sleep 1
  done
  echo "KVZ3: no quotes within two minutes; see $TRACE"
) 9>&- &
WATCH_PID=$!
# The next start may go on once this terminal is running (it then only brings it to the front).
terminal_running() {
  local proc
  for proc in /proc/[0-9]*; do [ "$(exe_of "${proc#/proc/}")" = "$TERMINAL" ] && return 0; done
  return 1
}
(
  until terminal_running; do
    kill -0 $$ 2>/dev/null || exit 0
    sleep 0.1
  done
  flock -u 9
) &
UNLOCK_PID=$!
start_terminal "$@" 9>&-
