#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build/fuzz and runs each for a
# short fixed number of runs from a small seed corpus made here. Non-zero on a
# crash, a sanitizer report, a time-out or a broken property.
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
cmake --build "$build" -j "$(nproc)" --target qvml_fuzz png_fuzz html_fuzz \
  json_fuzz manifest_fuzz state_fuzz url_fuzz binarytree_fuzz config_fuzz

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/qvml"
cp "$root"/tests/fixtures/markup/*.qvml "$work/qvml"/ 2>/dev/null || true
printf 'a: 1\n  b: [x, y]\n  - item\nc: |\n  text\n' >"$work/qvml/seed1"
printf '&v: 5\nx: $v\nhttp://h:80/p: v\n"a:b": ~\n' >"$work/qvml/seed2"

# Stills and animations of every colour type, from the decoder's own test suite.
mkdir -p "$work/png" "$work/pngsuite"
/usr/bin/python3 "$root/tests/graphics/make_pngs.py" "$work/pngsuite" >/dev/null
cp "$work"/pngsuite/*.png "$work/png"/

mkdir -p "$work/html"
printf '<!DOCTYPE html><div id=a class="b c"><p>one<p>t&amp;w&#x41;<ul><li>x<li>{{ y }}</ul></div>' >"$work/html/seed1"
printf '<table><tr><td>a<td>b</table><script>if (a<b) f();</script><select><option>o</select><!--c' >"$work/html/seed2"

mkdir -p "$work/css"
printf '@media x { a:hover, b > .c[title="x,y"] { color: red !important; --v: calc(1px; 2px) } }\n@import "i";' >"$work/css/seed1"
printf 'div:not(:focus, .k):nth-child(2n+1)::before, p:is(:checked) { font: 12px/1 "a;b"; x } /* c' >"$work/css/seed2"

# The launcher's readers, the node-tree reader, settings files and config.ini.
"$root/tools/fuzz-seeds.sh" "$work"

cmake --build "$build" -j "$(nproc)" --target css_fuzz

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# target, max input length, per-input time-out (s), RSS limit (MB)[, runs]
fuzz() {
  local target=$1 maxlen=$2 timeout=$3 rss=$4 count=${5:-$runs}
  echo "fuzzing $target for $count runs"
  "$build/$target" -runs="$count" -max_len="$maxlen" -seed=1 -timeout="$timeout" -rss_limit_mb="$rss" \
    -print_final_stats=1 -artifact_prefix="$work/$target-" "$work/${target%_fuzz}" >"$work/$target.log" 2>&1 || {
    tail -n 60 "$work/$target.log"
    mkdir -p "$build/crashes" && cp "$work"/"$target"-* "$build/crashes/" 2>/dev/null || true
    echo "$target failed (artifacts in $build/crashes)"
    return 1
  }
  tail -n 3 "$work/$target.log"
}
status=0
fuzz qvml_fuzz 4096 10 2048 || status=1
fuzz png_fuzz 65536 10 2048 || status=1
fuzz html_fuzz 4096 10 2048 || status=1
fuzz json_fuzz 4096 10 2048 || status=1
fuzz manifest_fuzz 8192 10 2048 || status=1
fuzz state_fuzz 4096 10 2048 || status=1
fuzz url_fuzz 1024 10 2048 || status=1
# Long enough for runs of node starts past the nesting limit.
fuzz binarytree_fuzz 4096 10 2048 $((runs / 5)) || status=1
# Every input goes through files on disk: fewer runs.
fuzz config_fuzz 2048 10 2048 $((runs / 10)) || status=1
fuzz css_fuzz 4096 10 2048 || status=1
exit $status
