#!/usr/bin/env bash
# Makes the README's pictures again (docs/images/*.png): builds the release tree as the run command
# does, starts the demo broker on loopback with a fresh program folder, and lets the program draw
# its main window (black and white skins) and its order window offscreen.
# Usage: bash tools/readme_pictures.sh [LANGUAGE]   (0 simplified Chinese, 1 traditional Chinese,
# 2 English, the default, 3 Vietnamese)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${KVZ3_BUILD:-build}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CC=${CC:-clang} CXX=${CXX:-clang++}
# An existing tree (KVZ3_BUILD=build-test, say) is used as it is configured.
[ -f "$BUILD/CMakeCache.txt" ] || cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVZ3_BUILD_TESTS=OFF > /dev/null
cmake --build "$BUILD" -j "$(nproc)" --target KVZ3 kvz3-sim ReadmePictures
BIN=$ROOT/$BUILD/bin
TMP=$(mktemp -d)
SIM_PID=""
trap '[ -n "$SIM_PID" ] && kill "$SIM_PID" 2>/dev/null; rm -rf "$TMP"' EXIT
APP=$TMP/app
mkdir -p "$APP/config" "$APP/log" "$TMP/run" "$TMP/cfg" "$TMP/data" "$TMP/home"
chmod 700 "$TMP/run"
# A fresh installation's folder: the shipped configuration, the build's other program files.
(cd config && find . -type f \( -name '*.ini' -o -name '*.xml' -o -name '*.conf' \) -exec cp --parents {} "$APP/config/" \;)
cp dist/config/log.conf "$APP/config/"
cp "$BIN/config/defaultconfig.db" "$APP/config/"
for d in "$BIN"/*/; do
  name=$(basename "$d")
  [ "$name" = config ] || [ "$name" = log ] || [ -e "$APP/$name" ] || ln -s "$d" "$APP/$name"
done
cat > "$TMP/screen.json" <<'JSON'
{"screens": [{"name": "Desk", "x": 0, "y": 0, "width": 1600, "height": 960, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]}
JSON
export XDG_RUNTIME_DIR=$TMP/run XDG_CONFIG_HOME=$TMP/cfg XDG_DATA_HOME=$TMP/data HOME=$TMP/home
export QT_QPA_PLATFORM="offscreen:configfile=$TMP/screen.json"
"$BIN/kvz3-sim" --config "$APP" --port 0 --gateway-port 0 --gateway-db "$TMP/gateway.sqlite" > "$TMP/sim.log" 2>&1 &
SIM_PID=$!
for _ in $(seq 1 600); do
  [ -f "$APP/config/kvz3-sim.ready" ] && break
  kill -0 "$SIM_PID" 2>/dev/null || { cat "$TMP/sim.log"; exit 1; }
  sleep 0.1
done
OUT=${KVZ3_PICTURES_OUT:-$ROOT/docs/images}
mkdir -p "$OUT"
timeout 300 "$BIN/ReadmePictures" --appdir "$APP" --out "$OUT" --language "${1:-2}"
