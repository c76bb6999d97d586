#!/usr/bin/env bash
# Memory of the web windows: the program (the started-program probe of BUILD) against kvz3-sim
# opens every web window of its menus (the trade-record report, the four information pages, the
# message centre, the user guide) and the page's print preview in turn, waits for its page,
# closes it and waits for its page view to go, ROUNDS times. Prints the program's own resident
# memory at the start, the highest while a window was open, after the last close and at the end
# (the engine's helper processes are separate processes, not counted). Fails when a page view
# outlives its window or the run fails. The program draws on an Xvfb display of its own, as on a
# desktop (windows showing web pages compose through the graphics stack there, which drawing off
# screen leaves out); KVZ3_MEMORY_OFFSCREEN=1, or no Xvfb, draws off screen without the preview.
#
#   scripts/window-memory.sh BUILD_DIR [ROUNDS]      (default 2; use a build without sanitizers)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:?build folder}
ROUNDS=${2:-2}
TAG=window-memory
SIM_ARGS=(--push-ms 200)
# shellcheck source=scripts/started-program.sh
. scripts/started-program.sh

REPORT="$WORK/windows.txt"
# A display of its own, as the run command gives the terminal on a machine without a screen.
XVFB_PID=""
if [ "${KVZ3_MEMORY_OFFSCREEN:-0}" != 1 ] && command -v Xvfb >/dev/null; then
  # A free display number: the server names the one it took.
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  trap 'cleanup; kill "$XVFB_PID" 2>/dev/null || true' EXIT
  for _ in $(seq 1 100); do
    [ -s "$WORK/display" ] && break
    sleep 0.1
  done
  [ -s "$WORK/display" ] || { echo "$TAG: Xvfb did not start"; cat "$WORK/xvfb.log"; exit 1; }
  export DISPLAY=":$(head -n 1 "$WORK/display")" QT_QPA_PLATFORM=xcb
fi
"$PROBE" --appdir "$APP" --open-close-windows "$REPORT" --window-rounds "$ROUNDS" >"$WORK/probe.out" 2>"$WORK/probe.err" &
PROBE_PID=$!
WAITED=0
while kill -0 "$PROBE_PID" 2>/dev/null && [ "$WAITED" -lt $((300 + ROUNDS * 600)) ]; do
  sleep 1
  WAITED=$((WAITED + 1))
done
STATUS=0
if kill -0 "$PROBE_PID" 2>/dev/null; then
  echo "$TAG: the program did not finish"
  STATUS=1
else
  wait "$PROBE_PID" || STATUS=$?
fi
PROBE_PID=""
[ -s "$REPORT" ] || { echo "$TAG: no report"; tail -n 40 "$WORK/probe.err"; exit 1; }
cat "$REPORT"
# Lines: what (start, open, stuck, closed, end), window, rss_kib=N, views=N.
awk -v rounds="$ROUNDS" '
  { split($3, r, "="); split($4, v, "="); kib = r[2]; views = v[2] }
  $1 == "start" { start = kib }
  $1 == "open" || $1 == "stuck" { if (kib > peak) peak = kib; if ($1 == "stuck") stuck++ }
  $1 == "closed" { last = kib; if (views > 0) kept++ }
  $1 == "end" { end = kib }
  END {
    printf "window-memory: resident %.1f MB at the start, %.1f MB at most with a window open, %.1f MB after the last close, %.1f MB at the end\n", \
      start / 1024, peak / 1024, last / 1024, end / 1024
    if (stuck) printf "window-memory: %d windows never showed their page\n", stuck
    if (kept) { printf "window-memory: %d closed windows kept their page view\n", kept; exit 1 }
  }' "$REPORT" || STATUS=1
exit "$STATUS"
