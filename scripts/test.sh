#!/usr/bin/env bash
# Installs what is missing, builds the normal, address/undefined-sanitizer and thread-sanitizer
# configurations, starts the test services and runs every test.
# Each configuration also builds the x86 variant of the server (Orvanta_Prg_x86, from the same
# libraries) and its test X86ServerStart starts it briefly against a simulated USB module.
#   ORV_CONFIGS="normal asan tsan"   which configurations to build and test
#   ORV_JOBS=4                       build and test jobs (default: every core)
set -euo pipefail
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

status=0
for c in $configs; do
  case "$c" in
    normal) dir=build/normal; flags=() ; filter=() ;;
    asan)   dir=build/asan;   flags=(-DORVANTA_SANITIZE=ON -DORVANTA_BENCH=OFF) ; filter=() ;;
    # Under ThreadSanitizer run the tests written to find races: their suites are named *Concurrency*.
    # Only the test sources holding them are built, and no windows (none of them is there). Built
    # with clang, whose lock analysis turns a guarded field touched without its lock into an error.
    tsan)   dir=build/tsan;   flags=(-DORVANTA_TSAN=ON -DORVANTA_BENCH=OFF -DORVANTA_UI=OFF -DORVANTA_TEST_ONLY=Concurrency -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ; filter=(-R Concurrency) ;;
    *) echo "unknown configuration $c" >&2; exit 2 ;;
  esac
  echo "== $c: build"
  # A warning in our code stops the build in every configuration.
  cmake -S . -B "$dir" -G Ninja -DORVANTA_WERROR=ON "${flags[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== $c: test"
  if ! (cd "$dir" && ctest -j "$jobs" --output-on-failure --timeout 600 "${filter[@]}" --no-tests=ignore); then
    status=1
  fi
  # ctest runs each test in a process of its own; a test that leaves something changed (the
  # working folder, a global) only shows when its program runs whole, so each runs once so too.
  if [ "$c" = normal ]; then
    echo "== $c: each test program once whole"
    if ! (cd "$dir" && ls orv_*_tests | xargs -P "$jobs" -I{} sh -c \
          './{} --gtest_brief=1 >{}.whole.log 2>&1 || { echo "{} failed when run whole:"; tail -n 40 {}.whole.log; exit 1; }'); then
      status=1
    fi
  fi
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
