#!/usr/bin/env bash
# Sets up what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# then a ThreadSanitizer build of the thread-heavy tests, and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"
t0=$(date +%s)
./tools/setup.sh
# Every program the tests start comes from a package that setup.sh installs.
./tools/check-tools.sh

export CCACHE_BASEDIR="$root"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_NOHASHDIR=1
jobs=$(nproc)

cmake -S . -B build/asan -G Ninja -DDV_SANITIZE=ON -DDV_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=None -DCMAKE_C_FLAGS="-O1 -g1" -DCMAKE_CXX_FLAGS="-O1 -g1" >/dev/null
cmake --build build/asan -j "$jobs"

# ThreadSanitizer: only the test programs named in tests/tsan.txt.
tsan_targets=$(grep -vE '^\s*(#|$)' tests/tsan.txt 2>/dev/null || true)
if [ -n "$tsan_targets" ]; then
  cmake -S . -B build/tsan -G Ninja -DDV_TSAN=ON -DDV_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=None -DCMAKE_C_FLAGS="-O1 -g1" -DCMAKE_CXX_FLAGS="-O1 -g1" >/dev/null
  cmake --build build/tsan -j "$jobs" --target $tsan_targets
fi
t1=$(date +%s)
echo "build took $((t1 - t0)) s"

# A display for the window tests.
xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; rm -rf "$scratch"; }
scratch=$(mktemp -d)
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 120); do [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || break; done
  # No reset when the last client leaves: a client that connects during one is
  # refused ("Unable to open X display"), and tests start clients back to back.
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$scratch/xvfb.log" 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$n"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
fi

# Tests never touch the real user's folders.
mkdir -p "$scratch/home" "$scratch/runtime"
chmod 700 "$scratch/runtime"
export HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/.local/share" \
  XDG_CONFIG_HOME="$scratch/home/.config" XDG_STATE_HOME="$scratch/home/.local/state" \
  XDG_CACHE_HOME="$scratch/home/.cache" XDG_RUNTIME_DIR="$scratch/runtime"
export ALSOFT_DRIVERS=null
# The thread-local blocks of libraries opened at run time (the GL driver's) are
# not scanned for leaks: on a busy machine this LeakSanitizer now and then
# records such a block with a bogus range, and its scan crashes on it after the
# test has passed. Our code's thread-local data is in the programs themselves
# and is still scanned.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp"

status=0
# A test that fails is run up to twice more: a busy CI machine can miss a
# timing. The retries come at once, while the machine is as busy as before, so
# what still fails runs once more alone after the parallel run; a test that is
# really broken fails there too.
run_tests() {
  local dir=$1
  shift
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 600 --repeat until-pass:3 "$@" && return 0
  echo "running the tests that failed once more, one at a time"
  ctest --test-dir "$dir" --output-on-failure --timeout 600 --rerun-failed "$@"
}
run_tests build/asan || status=1
if [ -n "$tsan_targets" ]; then
  # Only the programs named in tests/tsan.txt are built there.
  run_tests build/tsan -E '_NOT_BUILT$' || status=1
fi
# Short fuzzing runs, when the fuzz targets are present.
if [ -x tools/fuzz.sh ]; then tools/fuzz.sh || status=1; fi
t2=$(date +%s)
echo "tests took $((t2 - t1)) s (total $((t2 - t0)) s)"
exit $status
