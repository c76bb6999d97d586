#!/usr/bin/env bash
# Soak run: the program (the test build's started-program probe, the real application object with
# a driver) on its default page against kvz3-sim pushing every product's quote every millisecond,
# while the page's chart steps product and period every half second. Reports quotes handled per
# second and resident memory at the start, after one minute and at the end; fails on a sanitizer
# finding, a failed exit, or memory still rising in the last quarter.
#
#   scripts/soak.sh BUILD_DIR [SECONDS [PUSH_MS [MALFORMED_MS]]]     (defaults 120, 1 and none)
#
# PUSH_MS is the broker's push interval: every product's quote each PUSH_MS milliseconds (1 is
# as fast as the feed goes; CI's smoke stage runs 20, a busy market's pace for 26 products).
# MALFORMED_MS: the broker also sends a piece of bad feed data every MALFORMED_MS milliseconds, the
# four kinds in turn (a quote's halves apart, prices out of range, an unknown record kind and
# garbage, the last two closing the connection); the main window must stay up all along.
# Memory "still rising": the last quarter's growth above max(KVZ3_SOAK_TOLERANCE_MB (16), 3% of the
# resident size at three quarters). The sanitizers' quarantine of freed memory is held at 32 MB so
# that it does not read as growth. Everything runs on loopback in a temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:?build folder}
SECONDS_WANTED=${2:-120}
PUSH_MS=${3:-1}
MALFORMED_MS=${4:-0}
MALFORMED=()
[ "$MALFORMED_MS" -gt 0 ] && MALFORMED=(--feed-malformed-ms "$MALFORMED_MS" --feed-malformed-kinds 4)
TAG=soak
TOL_MB=${KVZ3_SOAK_TOLERANCE_MB:-16}
SIM_ARGS=(--push-ms "$PUSH_MS" --push-all "${MALFORMED[@]}")
# shellcheck source=scripts/started-program.sh
. scripts/started-program.sh

REPORT="$WORK/soak.txt"
"$PROBE" --appdir "$APP" --soak "$SECONDS_WANTED" --soak-report "$REPORT" >"$WORK/probe.out" 2>"$WORK/probe.err" &
PROBE_PID=$!
# The login and the first page take up to a few minutes on a loaded machine; then the run itself.
LIMIT=$((SECONDS_WANTED + 300))
WAITED=0
TERMED=0
while kill -0 "$PROBE_PID" 2>/dev/null && [ "$WAITED" -lt "$LIMIT" ]; do
  sleep 1
  WAITED=$((WAITED + 1))
  grep -q "lost the main window" "$REPORT" 2>/dev/null && break
  # Past the run time the driver sends the Exit command; a program still there a minute later is
  # ended as a user's kill ends it (the frame's own close). A kill sooner can land while the
  # program is already leaving, past its signal handling, and reads as a failed exit.
  if [ "$TERMED" = 0 ] && [ -s "$REPORT" ] && \
     awk -v s="$SECONDS_WANTED" 'END { exit !($1 >= s) }' "$REPORT"; then
    for _ in $(seq 1 60); do kill -0 "$PROBE_PID" 2>/dev/null || break; sleep 1; done
    kill -TERM "$PROBE_PID" 2>/dev/null || true
    TERMED=1
  fi
done
STATUS=0
if kill -0 "$PROBE_PID" 2>/dev/null; then
  echo "soak: the program did not finish within $LIMIT s"
  kill "$PROBE_PID" 2>/dev/null || true
  wait "$PROBE_PID" 2>/dev/null || true
  STATUS=1
else
  wait "$PROBE_PID" || STATUS=$?
fi
PROBE_PID=""

FAIL=0
if [ "$STATUS" != 0 ]; then echo "soak: the program ended with status $STATUS"; FAIL=1; fi
if grep -q "lost the main window" "$REPORT" 2>/dev/null; then
  echo "soak: the main window went away during the run (the link taken as lost):"
  grep -a "NetBreakProcess\|bad frame" "$APP"/log/*.txt 2>/dev/null | tail -n 5
  FAIL=1
  sed -i '/lost the main window/d' "$REPORT"
fi
if grep -qE "ERROR: (Address|Leak|Thread|Memory)Sanitizer|runtime error:" "$WORK/probe.err"; then
  echo "soak: sanitizer findings:"
  grep -E -A30 "ERROR: (Address|Leak|Thread|Memory)Sanitizer|runtime error:" "$WORK/probe.err" | head -n 120
  FAIL=1
fi
if [ ! -s "$REPORT" ]; then
  echo "soak: the program wrote no report (main window never shown?)"
  tail -n 40 "$WORK/probe.err"
  exit 1
fi
# Lines: seconds, quotes handled, resident KiB, driver steps, messages waiting in the window queue.
awk -v total="$SECONDS_WANTED" -v tol="$TOL_MB" '
  { t[NR] = $1; q[NR] = $2; r[NR] = $3; s[NR] = $4; w[NR] = (NF >= 5) ? $5 : -1; n = NR }
  END {
    if (n < 4) { print "soak: too short a report"; exit 1 }
    m = 1; for (i = 1; i <= n; i++) if (t[i] <= 60) m = i
    k = 1; for (i = 1; i <= n; i++) if (t[i] <= 0.75 * t[n]) k = i
    rate = (t[n] > t[1]) ? (q[n] - q[1]) / (t[n] - t[1]) : 0
    printf "soak: %.0f s, %d chart steps, %.0f quotes handled a second (%d in all)\n", t[n], s[n], rate, q[n]
    printf "soak: resident memory %.1f MB at the start, %.1f MB at %.0f s, %.1f MB at three quarters, %.1f MB at the end\n", \
      r[1] / 1024, r[m] / 1024, t[m], r[k] / 1024, r[n] / 1024
    peak = r[k]; for (i = k; i <= n; i++) if (r[i] > peak) peak = r[i]
    grow = (r[n] - r[k]) / 1024; allow = tol; if (0.03 * r[k] / 1024 > allow) allow = 0.03 * r[k] / 1024
    if (w[n] >= 0) {
      wp = 0; for (i = 1; i <= n; i++) if (w[i] > wp) wp = w[i]
      printf "soak: messages waiting in the window queue: at most %d, %d at the end\n", wp, w[n]
    }
    printf "soak: last quarter growth %.1f MB (allowed %.1f MB)\n", grow, allow
    if (grow > allow) { print "soak: resident memory still rising in the last quarter"; exit 1 }
    if (q[n] <= q[1]) { print "soak: no quotes handled"; exit 1 }
  }' "$REPORT" || FAIL=1
[ "$FAIL" = 0 ] && echo "soak: passed" || echo "soak: FAILED"
exit "$FAIL"
