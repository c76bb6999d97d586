# Shared by the started-program scripts (sourced): finds the probe and the demo broker in
# BUILD, makes a program folder as a fresh installation has it in a temporary folder (removed on
# exit unless KVZ3_SOAK_KEEP=1), and starts kvz3-sim on it with SIM_ARGS.
# Wants BUILD, TAG (the messages' prefix) and SIM_ARGS (an array); sets BIN, PROBE, APP, WORK,
# SIM_PID and PROBE_PID (the caller's probe, ended on exit).
BIN="$BUILD/bin"
PROBE="$BIN/kvz3_app_probe"
[ -x "$PROBE" ] || PROBE=$(find "$BUILD" -name kvz3_app_probe -type f -perm -u+x | head -n 1)
[ -x "$PROBE" ] || { echo "$TAG: no kvz3_app_probe in $BUILD (a build with tests)"; exit 1; }
[ -x "$BIN/kvz3-sim" ] || { echo "$TAG: no kvz3-sim in $BIN"; exit 1; }

WORK=$(mktemp -d)
SIM_PID=""
PROBE_PID=""
cleanup() {
  [ -n "$PROBE_PID" ] && kill "$PROBE_PID" 2>/dev/null || true
  [ -n "$SIM_PID" ] && kill "$SIM_PID" 2>/dev/null || true
  [ -n "$SIM_PID" ] && wait "$SIM_PID" 2>/dev/null || true
  [ "${KVZ3_SOAK_KEEP:-0}" = 1 ] && echo "$TAG: kept $WORK" || rm -rf "$WORK"
}
trap cleanup EXIT

# A program folder as a fresh installation has it.
APP="$WORK/app"
mkdir -p "$APP/config" "$APP/log" "$APP/DATA/Formular"
(cd config && find . -type d -exec mkdir -p "$APP/config/{}" \; && \
  find . -type f \( -name '*.ini' -o -name '*.xml' -o -name '*.conf' \) -exec cp {} "$APP/config/{}" \;)
cp dist/config/log.conf "$APP/config/log.conf"
cp "$BIN/config/defaultconfig.db" "$APP/config/"
cp "$BIN/DATA/Formular/formular.dat" "$APP/DATA/Formular/"
for d in "$BIN"/*/; do
  name=$(basename "$d")
  case "$name" in config|log|DATA) ;; *) ln -s "$(cd "$d" && pwd)" "$APP/$name" ;; esac
done
for d in run cfg data home; do mkdir -p "$WORK/$d"; chmod 700 "$WORK/$d"; done
cat > "$WORK/screen.json" <<'EOF'
{"screens": [{"name": "Desk", "x": 0, "y": 0, "width": 1600, "height": 1000, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]}
EOF
export XDG_RUNTIME_DIR="$WORK/run" XDG_CONFIG_HOME="$WORK/cfg" XDG_DATA_HOME="$WORK/data" HOME="$WORK/home"
export QT_QPA_PLATFORM="offscreen:configfile=$WORK/screen.json" QTWEBENGINE_DISABLE_SANDBOX=1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_odr_violation=0:quarantine_size_mb=32
export LSAN_OPTIONS=suppressions=$PWD/.ci/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

"$BIN/kvz3-sim" --config "$APP" --port 0 --gateway-port 0 --gateway-db "$WORK/gateway.sqlite" \
  "${SIM_ARGS[@]}" >"$WORK/sim.out" 2>"$WORK/sim.err" &
SIM_PID=$!
# The broker writes the terminal's configuration as each of its servers comes up; the marker
# comes last.
for _ in $(seq 1 600); do
  [ -f "$APP/config/kvz3-sim.ready" ] && break
  sleep 0.1
done
[ -f "$APP/config/kvz3-sim.ready" ] || { echo "$TAG: kvz3-sim did not start"; cat "$WORK/sim.err"; exit 1; }

