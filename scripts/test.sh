#!/usr/bin/env bash
# Installs, builds once with AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test
# offscreen, then runs each benchmark and fuzz target briefly as a smoke check, and compiles the
# tree with GCC too, where the suites that check drawn texts run again without sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
# KVZ3_QUICK=1 skips the package check, the smoke runs and the GCC pass (re-check of an already
# tested tree).
[ "${KVZ3_QUICK:-0}" = 1 ] || bash scripts/install-deps.sh
BUILD=${KVZ3_TEST_BUILD:-build-test}
# Relative paths in the compiler cache let several checkouts share it; with debug information the
# cache would also key on the build folder, so it is told not to.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
# The precompiled headers are cacheable only when the cache does not insist on their time stamps.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
# The dependency lists the compiler writes anyway identify the headers, so a miss costs no extra
# preprocessor run (about a twentieth of a compile, on every miss of a cold cache).
export CCACHE_DEPEND=${CCACHE_DEPEND:-1}
export CC=clang CXX=clang++
# Each GoogleTest suite runs as one test, its cases in one process: starting and ending a
# sanitized Qt process costs about 0.8 s of processor time, more than most cases.
# Line tables are all the sanitizers' stack traces need; full debug information made the build a
# fifth slower.
# The standard headers (and GoogleTest) are precompiled, a few headers shared by all targets: a
# third less compile time. Only here: GCC 12 reports false array-bounds errors inside libstdc++'s
# string code when they come from a precompiled header, so the GCC pass below parses them.
# Each target's sources are compiled in batches (unity build), so the Qt and platform headers are
# parsed once per batch rather than once per source.
# The tests' own sources and the benchmarks are compiled at -O0: their optimisation was a third of
# the build's compile time, and the suite's processor time goes to the program's code.
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVZ3_SANITIZE=ON -DKVZ3_WERROR=ON \
  -DKVZ3_TEST_PER_SUITE=ON -DKVZ3_PCH=ON -DKVZ3_UNITY=ON -DKVZ3_TEST_OPT=-O0 \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG"
# KVZ3_JOBS caps parallel compiles and tests (several checkouts building on one machine).
JOBS=${KVZ3_JOBS:-$(nproc)}
# The compiles ask glibc's allocator for huge pages (where the system hands them out on request):
# clang takes its memory from it and faulted it in page by page, and parsing each source on its
# own (below) took a third less processor time with them. Only the compiles: the suites keep the
# allocator as users have it.
compile() { GLIBC_TUNABLES=glibc.malloc.hugetlb=1${GLIBC_TUNABLES:+:$GLIBC_TUNABLES} "$@"; }
compile cmake --build "$BUILD" -j "$JOBS"
GCC_PID=""
if [ "${KVZ3_QUICK:-0}" != 1 ]; then
  # Two compile checks run beside the tests and the smoke runs, at a lower priority: those spend
  # much of their time waiting on sockets, timers and child programs (the tests are written to
  # pass beside a build), and the compiles fill that time.
  # 1. GCC, Debian's default compiler, compiles the whole tree, warnings as errors, so that its
  #    build cannot rot. In batches, as the clang build (GCC 12's precompiled headers made it
  #    slower), at -Og, which keeps the warnings GCC finds by following values through the code
  #    (uninitialised use among them) for two fifths less time than -O1. The suites that check
  #    drawn texts link from it. The other test, benchmark and fuzz programs are only parsed
  #    (their code is generated and run in the clang build): generating it was over two fifths
  #    of this pass.
  # 2. Each source on its own, as the run command's and a plain build compile them: a batch
  #    hides a source that leans on a header an earlier source of its batch included. Only
  #    parsed (nothing links): the code is generated and checked in the two builds already.
  #    With clang, as the run command builds, and nothing precompiled beyond the standard
  #    library: a Qt or test header precompiled here hid a source that forgot it, and the run
  #    command's build stopped there. A parsed source leaves an empty object
  #    (cmake/parse-stamp.sh), so a second run parses only what changed. A source alone in a
  #    batch of the GCC build (a program or batch of one source) was compiled on its own there
  #    already, with nothing precompiled; one alone in a batch of the clang build was not (that
  #    build precompiles Qt and test headers).
  GCC_BUILD=${KVZ3_GCC_BUILD:-build-gcc}
  SOLO_BUILD=${KVZ3_SOLO_BUILD:-build-solo}
  PLAIN_TARGETS="texts_fit_tests;gold_orderdlg_tests;frame_languages_tests;e2e_tradewin_tests;chart_links_tests"
  PLAIN_SUITES='^(texts_fit_tests:TextsFitTest|gold_orderdlg_tests:(OrderWindowTest|TradeSettingsTest)|frame_languages_tests:FrameLanguagesTest|e2e_tradewin_tests:TradeWindowsE2E|chart_links_tests:ChartLinksTest)$'
  GCC_LOG=$GCC_BUILD/gcc-pass.log
  mkdir -p "$GCC_BUILD"
  objects_of() { ninja -C "$1" -t targets all | sed -n 's/^\([^:]*\.o\): .*/\1/p'; }
  # Each object of a build and its source.
  sources_of() { sed -n 's/^build \([^:]*\.o\): C[X]*_COMPILER__[^ ]* \([^ |]*\).*/\1 \2/p' "$1/build.ninja"; }
  # The sources that are the only one of their batch in the given builds (the batches these
  # builds compile now, not what an earlier configuration left in the folder).
  alone_in_a_batch() {
    for b in "$@"; do sources_of "$b"; done | awk '$2 ~ /\/Unity\/unity_[0-9]+_cxx\.cxx$/ { print $2 }' |
      xargs -r awk 'FNR == 1 { if (n == 1) print s; n = 0 } /^#include "/ { n++; s = $2 } END { if (n == 1) print s }' |
      tr -d '"'
  }
  (
    cmake -S . -B "$GCC_BUILD" -G Ninja -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
      -DCMAKE_BUILD_TYPE=Release -DKVZ3_WERROR=ON -DKVZ3_UNITY=ON -DKVZ3_TEST_PER_SUITE=ON \
      -DKVZ3_PARSE_ONLY_TESTS=ON -DKVZ3_BUILT_TESTS="$PLAIN_TARGETS" \
      -DCMAKE_C_FLAGS_RELEASE="-Og -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-Og -DNDEBUG"
    # The each-source build is configured meanwhile: half a minute of one core that would
    # otherwise follow the GCC compiles while the other core waited.
    nice -n 10 cmake -S . -B "$SOLO_BUILD" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=Release -DKVZ3_WERROR=ON -DKVZ3_UNITY=OFF -DKVZ3_PCH=ON -DKVZ3_SYNTAX_ONLY=ON \
      -DKVZ3_TEST_PER_SUITE=ON -DCMAKE_C_FLAGS_RELEASE="-DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-DNDEBUG" \
      > "$GCC_BUILD/solo-configure.log" 2>&1 &
    SOLO_CONFIGURE=$!
    trap 'kill "$SOLO_CONFIGURE" 2>/dev/null || true' EXIT
    mapfile -t objects < <(objects_of "$GCC_BUILD")
    echo "== GCC: ${#objects[@]} objects"
    compile nice -n 10 ninja -C "$GCC_BUILD" -j "$JOBS" "${objects[@]}"
    # The sanitizers' allocator never hands a freed block's address to the next allocation at
    # once and fills new blocks with a fixed byte, so a fault that hangs on either passes there:
    # the suites that compare what was drawn on many pictures also run in this build without
    # them, linked from the objects just compiled. So do the chart links, whose check of the
    # memory the full tick list leaves reads the resident size, which the sanitizers' quarantine
    # holds.
    compile nice -n 10 ninja -C "$GCC_BUILD" -j "$JOBS" ${PLAIN_TARGETS//;/ }
    wait "$SOLO_CONFIGURE" && cat "$GCC_BUILD/solo-configure.log" ||
      { cat "$GCC_BUILD/solo-configure.log"; echo "Configuring $SOLO_BUILD failed"; exit 1; }
    mapfile -t all < <(objects_of "$SOLO_BUILD")
    mapfile -t sources < <(printf '%s\n' "${all[@]}" | grep -vFxf <(sources_of "$SOLO_BUILD" |
      awk 'NR == FNR { alone[$0] = 1; next } $2 in alone { print $1 }' <(alone_in_a_batch "$GCC_BUILD") -))
    echo "== Each source on its own: ${#sources[@]} sources ($(( ${#all[@]} - ${#sources[@]} )) more compiled alone in a batch)"
    compile nice -n 10 ninja -C "$SOLO_BUILD" -j "$JOBS" "${sources[@]}"
  ) > "$GCC_LOG" 2>&1 &
  GCC_PID=$!
  # Stopped with the script when a stage before it fails.
  trap 'kill "$GCC_PID" 2>/dev/null || true' EXIT
fi
export QT_QPA_PLATFORM=offscreen
# The web pages' engine runs as root in CI, where its sandbox cannot start.
export QTWEBENGINE_DISABLE_SANDBOX=1
# The allocator keeps the memory it has freed instead of handing it back to the system every five
# seconds, only to fault it in again page by page (a tenth of the window suites' page faults);
# every check stays as it was. The runtime's dynamic-TLS interception is off: it takes a heap block
# that happens to start 16 bytes into a page for an old glibc's TLS header and reads a bogus range
# from it, and the leak check's tracer then dies at the exit (a suite that passed fails).
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_odr_violation=0:allocator_release_to_os_interval_ms=-1:intercept_tls_get_addr=0
export LSAN_OPTIONS=suppressions=$PWD/.ci/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$BUILD" -j "$JOBS" --output-on-failure
[ "${KVZ3_QUICK:-0}" = 1 ] || bash scripts/smoke.sh "$BUILD"
if [ -n "$GCC_PID" ]; then
  trap - EXIT
  echo "== GCC and each-source pass ($GCC_LOG)"
  wait "$GCC_PID" || { tail -n 100 "$GCC_LOG"; echo "The GCC or each-source pass failed: $GCC_LOG"; exit 1; }
  tail -n 1 "$GCC_LOG"
  echo "== Drawn-text suites without sanitizers ($GCC_BUILD)"
  ctest --test-dir "$GCC_BUILD" -j "$JOBS" --output-on-failure --no-tests=error -R "$PLAIN_SUITES"
fi
