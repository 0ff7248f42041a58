#!/usr/bin/env bash
# Installs what is missing, builds the normal, address/undefined-sanitizer and thread-sanitizer
# configurations, starts the test services and runs every test.
# Each configuration also builds the x86 variant of the server (Orvanta_Prg_x86, from the same
# libraries) and its test X86ServerStart starts it briefly against a simulated USB module.
#   ORV_CONFIGS="normal asan tsan"   which configurations to build and test
#   ORV_JOBS=4                       build and test jobs (default: every core)
set -euo pipefail
usage() {
  cat <<'EOF'
Usage: scripts/test.sh
Installs the Debian packages that are missing, builds the normal, address/undefined-sanitizer and
thread-sanitizer configurations in build/, starts the test services and runs every test. It takes
no options; the environment chooses:
  ORV_CONFIGS="normal asan tsan"   which configurations to build and test
  ORV_JOBS=N                       build and test jobs (default: every core)
EOF
}
case "${1-}" in
  "") ;;
  -h|-help|--help|-\?) usage; exit 0 ;;
  *) echo "test.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
esac
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/install-deps.sh"

jobs=${ORV_JOBS:-$(nproc)}
configs=${ORV_CONFIGS:-normal asan tsan}
state="$root/build/services"
mkdir -p "$state"
# Stop the services however the run ends, also when one of them failed to start.
trap '"$root/scripts/services.sh" stop "$state"' EXIT
"$root/scripts/services.sh" start "$state"
set -a
# shellcheck disable=SC1091
. "$state/services.env"
set +a
export QT_QPA_PLATFORM=offscreen
# The tests leave the source tree as they found it. The Python helpers that import one another
# write no bytecode themselves; the variable is dropped so that one that does is seen below.
unset PYTHONDONTWRITEBYTECODE
caches() { find "$root" -path "$root/build*" -prune -o -name __pycache__ -type d -print | sort; }
caches_before=$(caches)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS="halt_on_error=1:suppressions=$root/scripts/tsan.supp"

# Each configuration's directory and CMake flags.
setup() {
  case "$1" in
    # The fuzz targets' corpora run under the sanitizers only.
    normal) dir=build/normal; flags=(-DORVANTA_FUZZ_TARGETS=OFF) ;;
    # Optimised as lightly as the test code, with line tables only: the sanitizers' reports keep
    # their lines, and the build takes well under half the time of -O2 -g.
    asan)   dir=build/asan;   flags=(-DORVANTA_SANITIZE=ON -DORVANTA_BENCH=OFF
                                     "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-Og -g1 -DNDEBUG"
                                     "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-Og -g1 -DNDEBUG") ;;
    # Under ThreadSanitizer run the tests written to find races: their suites are named *Concurrency*.
    # Only the test sources holding them are built, and no windows (none of them is there). Built
    # with clang, whose lock analysis turns a guarded field touched without its lock into an error.
    # (The compilers by their full paths: a name other than the cached path makes CMake start the
    # cache afresh, without this run's other settings.)
    tsan)   dir=build/tsan;   flags=(-DORVANTA_TSAN=ON -DORVANTA_BENCH=OFF -DORVANTA_UI=OFF -DORVANTA_TEST_ONLY=Concurrency "-DCMAKE_C_COMPILER=$(command -v clang)" "-DCMAKE_CXX_COMPILER=$(command -v clang++)"
                                     "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
                                     "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG") ;;
    *) echo "unknown configuration $1" >&2; exit 2 ;;
  esac
}

build() {
  setup "$1"
  # A warning in our code stops the build in every configuration.
  cmake -S . -B "$dir" -G Ninja -DORVANTA_WERROR=ON "${flags[@]}" >/dev/null &&
    cmake --build "$dir" -j "$jobs"
}

# Runs every GoogleTest program of the build in the given number of parts side by side, its tests
# dealt out in turn; one part runs each program once whole. A test that leaves something changed
# (the working folder, a global) or counts on what another left shows in one or the other. (The
# parts are filters, not GoogleTest's shard variables: tests that start their own program as a
# child with a filter of theirs would pass those on.)
run_programs() {
  local parts=$1
  find . -name 'orv_*_tests' -type f -perm -u+x | sort | while read -r p; do
    if [ "$parts" = 1 ]; then echo "$p 0 *"; continue; fi
    "$p" --gtest_list_tests | awk -v p="$p" -v n="$parts" '
      /^[^ ]/ { suite = $1; next }
      /^  /   { k = count++ % n; t[k] = t[k] ":" suite $1 }
      END     { for (k = 0; k < n && k < count; k++) print p, k, substr(t[k], 2) }'
  done | xargs -P "$jobs" -L 1 sh -c '
    log="$0.part$1.log"
    if ! timeout 1800 "$0" --gtest_filter="$2" --gtest_brief=1 >"$log" 2>&1; then
      echo "$0 failed (part $(($1 + 1)) of '"$parts"'):"; tail -n 60 "$log"; exit 1
    fi'
}

run_tests() {
  local c=$1 failed=0
  setup "$c"
  echo "== $c: test"
  (
    cd "$dir"
    if [ "$c" = tsan ]; then
      ctest -j "$jobs" --output-on-failure --timeout 600 -R Concurrency --no-tests=ignore || failed=1
      exit $failed
    fi
    # The tests that are no GoogleTest programs' (fuzz corpora, the layer check, the programs'
    # runs) by ctest. The GoogleTest programs: in the normal build each once whole; under the
    # sanitizers, where a process's start and leak check cost more than most tests, in a few
    # parts each, so their tests also run in other company and order.
    ctest -j "$jobs" --output-on-failure --timeout 600 -LE gtest --no-tests=ignore || failed=1
    if [ "$c" = normal ]; then
      echo "== $c: each test program once whole"
      run_programs 1 || failed=1
    else
      echo "== $c: the test programs in $jobs parts each"
      run_programs "$jobs" || failed=1
    fi
    exit $failed
  )
}

# Most tests wait on devices, servers and timers rather than compute, so while one configuration's
# tests run, the next configuration builds beside them at a lower priority, its output in a log
# that is shown when it fails.
status=0
set -- $configs
for c in "$@"; do setup "$c"; done  # an unknown name stops the run before anything is built
echo "== $1: build"
build "$1" || exit 1
while [ $# -gt 0 ]; do
  c=$1; shift
  run_tests "$c" &
  tests=$!
  if [ $# -gt 0 ]; then
    echo "== $1: build beside the $c tests (build/$1.build.log)"
    if ! (renice -n 10 "$BASHPID" >/dev/null && build "$1") >"build/$1.build.log" 2>&1; then
      tail -n 60 "build/$1.build.log"
      echo "the $1 build failed" >&2
      wait $tests || true
      exit 1
    fi
  fi
  wait $tests || status=1
done
if [ "$(caches)" != "$caches_before" ]; then
  echo "the tests left Python bytecode in the source tree:" >&2
  comm -13 <(echo "$caches_before") <(caches) >&2
  status=1
fi
# The windows' tests leave a screenshot of every form and state for review.
for c in $configs; do
  shots="$root/build/$c/screenshots"
  if [ -d "$shots" ]; then
    echo "Screenshots of the $c build ($(find "$shots" -name '*.png' | wc -l)): $shots"
  fi
done
exit $status
