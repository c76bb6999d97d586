#!/usr/bin/env bash
# Installs, builds once with AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test
# offscreen, then runs each benchmark and fuzz target briefly as a smoke check.
set -euo pipefail
cd "$(dirname "$0")/.."
# KVZ3_QUICK=1 skips the package check and the smoke runs (re-check of an already tested tree).
[ "${KVZ3_QUICK:-0}" = 1 ] || bash scripts/install-deps.sh
BUILD=${KVZ3_TEST_BUILD:-build-test}
# Relative paths in the compiler cache let several checkouts share it.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CC=clang CXX=clang++
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVZ3_SANITIZE=ON -DKVZ3_WERROR=ON
# KVZ3_JOBS caps parallel compiles and tests (several checkouts building on one machine).
JOBS=${KVZ3_JOBS:-$(nproc)}
cmake --build "$BUILD" -j "$JOBS"
export QT_QPA_PLATFORM=offscreen
# The web pages' engine runs as root in CI, where its sandbox cannot start.
export QTWEBENGINE_DISABLE_SANDBOX=1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_odr_violation=0
export LSAN_OPTIONS=suppressions=$PWD/.ci/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$BUILD" -j "$JOBS" --output-on-failure
[ "${KVZ3_QUICK:-0}" = 1 ] || bash scripts/smoke.sh "$BUILD"
