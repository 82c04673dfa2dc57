#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build/fuzz and runs each for a
# short fixed number of runs from a small seed corpus. Non-zero on a crash.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/fuzz"
runs="${FUZZ_RUNS:-20000}"

export CCACHE_BASEDIR="$root"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
CC=clang CXX=clang++ cmake -S "$root/tests/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" --target qvml_fuzz

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
corpus="$work/qvml"
mkdir -p "$corpus"
cp "$root"/tests/fixtures/markup/*.qvml "$corpus"/ 2>/dev/null || true
printf 'a: 1\n  b: [x, y]\n  - item\nc: |\n  text\n' >"$corpus/seed1"
printf '&v: 5\nx: $v\nhttp://h:80/p: v\n"a:b": ~\n' >"$corpus/seed2"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
echo "fuzzing qvml_fuzz for $runs runs"
"$build/qvml_fuzz" -runs="$runs" -max_len=4096 -seed=1 -print_final_stats=1 \
  -artifact_prefix="$work/" "$corpus" >"$work/log" 2>&1 || {
  tail -n 60 "$work/log"
  mkdir -p "$build/crashes" && cp "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$build/crashes/" 2>/dev/null || true
  echo "qvml_fuzz failed (artifacts in $build/crashes)"
  exit 1
}
tail -n 3 "$work/log"
