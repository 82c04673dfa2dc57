#!/usr/bin/env bash
# Checks that a fresh clone in another folder reuses every object of an earlier
# build from the compiler cache: clones this repository twice, builds the first
# as test.sh does (the ASan tree and the TSan programs of tests/tsan.txt) with a
# cache of its own that starts empty, zeroes the cache's statistics, builds the
# second the same way, and fails unless every compile of the second was a hit.
# Also prints the CPU time (user + system) of each build of the first clone,
# which is what a cold build costs.
#
#   tools/cache-check.sh [ref]     the commit to clone (default: HEAD)
#   CACHE_CHECK_DIR=dir            where the clones and the cache go (default: a
#                                  new temporary folder, removed at the end)
#   CACHE_CHECK_JOBS=N             parallel compiles (default: the core count)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
ref=$(git -C "$root" rev-parse "${1:-HEAD}")
jobs="${CACHE_CHECK_JOBS:-$(nproc)}"
if [ -n "${CACHE_CHECK_DIR:-}" ]; then
  work=$CACHE_CHECK_DIR
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
for d in first second ccache; do
  [ -e "$work/$d" ] && { echo "$work/$d exists: give an empty CACHE_CHECK_DIR" >&2; exit 2; }
done

export CCACHE_DIR="$work/ccache" CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=50G
unset CCACHE_DISABLE CCACHE_RECACHE CCACHE_READONLY

# Runs a build step and adds its CPU seconds (user + system, compilers included) to the clone's log.
timed() {
  local what=$1 log=$2 TIMEFORMAT="$1 %U %S"
  shift 2
  { time "$@" >"$log" 2>&1; } 2>>"$log.cpu"
}

build() {
  local clone=$1
  git clone -q --no-checkout "$root" "$clone"
  git -C "$clone" checkout -q "$ref"
  (
    cd "$clone"
    export CCACHE_BASEDIR="$clone"
    cmake -S . -B build/asan -G Ninja -DDV_SANITIZE=ON -DDV_BENCH=OFF \
      -DCMAKE_BUILD_TYPE=None -DCMAKE_C_FLAGS="-O1 -g1" -DCMAKE_CXX_FLAGS="-O1 -g1" >/dev/null
    timed asan "$clone.log" cmake --build build/asan -j "$jobs"
    tsan_targets=$(grep -vE '^\s*(#|$)' tests/tsan.txt)
    cmake -S . -B build/tsan -G Ninja -DDV_TSAN=ON -DDV_BENCH=OFF \
      -DCMAKE_BUILD_TYPE=None -DCMAKE_C_FLAGS="-O1 -g1" -DCMAKE_CXX_FLAGS="-O1 -g1" >/dev/null
    # shellcheck disable=SC2086
    timed tsan "$clone.tsan.log" cmake --build build/tsan -j "$jobs" --target $tsan_targets
  )
}

stat() { ccache --print-stats | awk -v k="$1" '$1 == k { print $2 }'; }

echo "building $ref in $work/first with an empty cache"
build "$work/first"
cat "$work/first.log.cpu" "$work/first.tsan.log.cpu" |
  awk '{ cpu[$1] = $2 + $3; all += $2 + $3 }
       END { printf "cold build: %.0f CPU-s (ASan tree %.0f, TSan programs %.0f)\n", all, cpu["asan"], cpu["tsan"] }'
ccache -z >/dev/null
echo "building $ref in $work/second"
export CCACHE_STATSLOG="$work/second.statslog"
build "$work/second"
unset CCACHE_STATSLOG

direct=$(stat direct_cache_hit)
preprocessed=$(stat preprocessed_cache_hit)
missed=$(stat cache_miss)
# Compiles the cache could not take at all count as misses here.
uncacheable=0
for k in autoconf_test bad_compiler_arguments compile_failed compiler_check_failed \
  could_not_use_precompiled_header internal_error preprocessor_error unsupported_code_directive \
  unsupported_compiler_option unsupported_source_language; do
  uncacheable=$((uncacheable + $(stat "$k" || echo 0)))
done
echo "second clone: $((direct + preprocessed)) hits ($direct direct, $preprocessed preprocessed), $missed misses, $uncacheable not cacheable"
if [ "$missed" -ne 0 ] || [ "$uncacheable" -ne 0 ]; then
  echo "compiled again in the second clone:"
  awk '/^# / { file = substr($0, 3); next }
       /^(cache_miss|compile_failed|preprocessor_error|internal_error|bad_compiler_arguments|unsupported_.*)$/ { print "  " file ": " $1 }' \
    "$work/second.statslog" | sort -u
  exit 1
fi
[ $((direct + preprocessed)) -gt 0 ] || { echo "no compile was seen" >&2; exit 1; }
echo "every compile of the second clone was a hit"
