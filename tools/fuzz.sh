#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build/fuzz, replays the committed
# regression corpus of every target (tests/fuzz/corpus/<target>) whole, then
# fuzzes each target for a fixed time from a seed that changes per run.
# Non-zero on a crash, a sanitizer report, a time-out or a broken property;
# a failure prints the one command that replays it.
#
#   tools/fuzz.sh [target ...]   only these targets (names as in the table)
#   FUZZ_SECONDS=10              fuzzing time per target (29 targets, two at a
#                                time: the step stays under 6 minutes on 2 cores,
#                                beside the game tree's build)
#   FUZZ_SEED=N                  the seed of every target (default: from the clock)
#   FUZZ_JOBS=N                  targets fuzzed at once (default: the core count)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/fuzz"
# The game layer's targets need the subsystems' libraries: a clang tree of
# the whole project builds them.
game_build="$root/build/fuzz-game"
corpus="$root/tests/fuzz/corpus"
seconds="${FUZZ_SECONDS:-10}"
seed="${FUZZ_SEED:-$(( $(date +%s%N) / 1000 % 2147483647 + 1 ))}"
jobs="${FUZZ_JOBS:-$(nproc)}"
t0=$(date +%s)

# target, max input length, per-input time-out (s), RSS limit (MB)
table=(
  "qvml_fuzz 4096 25 2048"
  "png_fuzz 65536 25 2048"
  "html_fuzz 4096 25 2048"
  "css_fuzz 4096 25 2048"
  "json_fuzz 4096 25 2048"
  "manifest_fuzz 8192 25 2048"
  "state_fuzz 4096 25 2048"
  "url_fuzz 1024 25 2048"
  "binarytree_fuzz 4096 25 2048"
  "config_fuzz 2048 25 2048"
  "base64_fuzz 1024 25 2048"
  "sheet_fuzz 16384 25 2048"
  "loginreply_fuzz 4096 25 2048"
  "message_fuzz 2048 25 2048"
  "ogg_fuzz 16384 25 2048"
  "record_fuzz 4096 25 2048"
  "framing_fuzz 4096 25 2048"
  "dat_fuzz 4096 25 2048"
  "sprites_fuzz 16384 25 2048"
  "appearances_fuzz 4096 25 2048"
  "archive_fuzz 16384 25 2048"
  "loglimiter_fuzz 8192 25 2048"
  "dispatch_fuzz 16384 25 2048"
  "replay_fuzz 65536 25 2048"
  "minimap_fuzz 65536 25 2048"
  "satellite_fuzz 65536 25 2048"
  "setup_fuzz 16384 25 2048"
  "modules_fuzz 4096 25 2048"
  "finalizers_fuzz 256 25 2048"
)
# Inputs whose fault showed only in some runs: each is replayed this many
# times, a process each (target, file in its corpus folder, times).
repeated=(
  "modules_fuzz finalizers-raise-in-three-modules-then-the-state-closes 10"
)
# The targets of the game tree.
game_targets=(dispatch_fuzz replay_fuzz minimap_fuzz satellite_fuzz setup_fuzz modules_fuzz finalizers_fuzz)
in_game_tree() {
  local g
  for g in "${game_targets[@]}"; do [ "$g" = "$1" ] && return 0; done
  return 1
}
selected=("$@")
wanted() {
  [ ${#selected[@]} -eq 0 ] && return 0
  local s
  for s in "${selected[@]}"; do [ "$s" = "$1" ] && return 0; done
  return 1
}
targets=()
for row in "${table[@]}"; do
  read -r name _ <<<"$row"
  if wanted "$name"; then targets+=("$name"); fi
done
[ ${#targets[@]} -gt 0 ] || { echo "no such fuzz target: $*"; exit 2; }

export CCACHE_BASEDIR="$root"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
binary() {
  if in_game_tree "$1"; then echo "$game_build/tests/fuzz/game/$1"; else echo "$build/$1"; fi
}
plain=()
game=()
for name in "${targets[@]}"; do
  if in_game_tree "$name"; then game+=("$name"); else plain+=("$name"); fi
done
if [ ${#plain[@]} -gt 0 ]; then
  CC=clang CXX=clang++ cmake -S "$root/tests/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None "${launcher[@]}" >/dev/null
  cmake --build "$build" -j "$(nproc)" --target "${plain[@]}"
fi
if [ ${#game[@]} -gt 0 ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$game_build" -G Ninja -DDV_FUZZ=ON -DDV_TESTS=OFF -DDV_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=None -DCMAKE_C_FLAGS="-O1 -g1" -DCMAKE_CXX_FLAGS="-O1 -g1" "${launcher[@]}" >/dev/null
  cmake --build "$game_build" -j "$(nproc)" --target "${game[@]}"
fi
mkdir -p "$build"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$root/tools/fuzz-seeds.sh" "$work"
t1=$(date +%s)

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:allocator_may_return_null=1"
# Leaks of system libraries that are not ours to fix (as in the tests).
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p "$build/crashes"

# One target: the committed corpus and the fresh seeds once each, then the
# timed run. Writes <work>/<target>.result: "ok <summary>" or "failed <replay>".
fuzz_one() {
  local name=$1 maxlen=$2 timeout=$3 rss=$4
  local seeds="$work/${name%_fuzz}" saved="$corpus/${name%_fuzz}" log="$work/$name.log"
  mkdir -p "$seeds"
  local dirs=("$seeds")
  [ -d "$saved" ] && dirs+=("$saved")
  local common=(-max_len="$maxlen" -timeout="$timeout" -rss_limit_mb="$rss" -print_final_stats=1
                -artifact_prefix="$build/crashes/$name-")
  local started
  started=$(date +%s)
  local bin
  bin=$(binary "$name")
  # The game peer writes its seeds at their own versions: each must parse there.
  if [ "$name" = dispatch_fuzz ] && ! DISPATCH_FUZZ_CLEAN=1 "$bin" "${common[@]}" -runs=0 "$seeds" >"$log.replay" 2>&1; then
    cat "$log.replay" >"$log"
    echo "failed: a seed of the game peer does not parse at its version" >"$work/$name.result"
    return
  fi
  if ! "$bin" "${common[@]}" -runs=0 "${dirs[@]}" >"$log.replay" 2>&1; then
    cat "$log.replay" >"$log"
    echo "failed replaying the corpus" >"$work/$name.result"
    return
  fi
  local row target file times i
  for row in "${repeated[@]}"; do
    read -r target file times <<<"$row"
    [ "$target" = "$name" ] || continue
    for (( i = 1; i <= times; i++ )); do
      if ! "$bin" "${common[@]}" "$saved/$file" >"$log.replay" 2>&1; then
        cat "$log.replay" >"$log"
        echo "failed replaying $file (run $i of $times)" >"$work/$name.result"
        return
      fi
    done
  done
  if ! "$bin" "${common[@]}" -seed="$seed" -max_total_time="$seconds" "${dirs[@]}" >"$log" 2>&1; then
    echo "failed" >"$work/$name.result"
    return
  fi
  local runs cov
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -n 1 || true)
  echo "ok $runs runs in $(( $(date +%s) - started )) s, seed $seed, ${cov:-cov: ?}" >"$work/$name.result"
}

echo "fuzzing ${#targets[@]} targets for $seconds s each, $jobs at a time, seed $seed"
for name in "${targets[@]}"; do
  for row in "${table[@]}"; do
    read -r n maxlen timeout rss <<<"$row"
    [ "$n" = "$name" ] || continue
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    fuzz_one "$n" "$maxlen" "$timeout" "$rss" &
  done
done
wait

status=0
for name in "${targets[@]}"; do
  result=$(cat "$work/$name.result" 2>/dev/null || echo "failed (no result)")
  if [[ $result == ok* ]]; then
    echo "$name: ${result#ok }"
    continue
  fi
  status=1
  log="$work/$name.log"
  tail -n 60 "$log" 2>/dev/null || true
  cp "$log" "$build/crashes/$name.log" 2>/dev/null || true
  artifact=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)
  echo "$name: $result (log in $build/crashes/$name.log)"
  if [ -n "$artifact" ]; then
    echo "  replay: $(binary "$name") $artifact"
  else
    echo "  replay: FUZZ_SEED=$seed FUZZ_SECONDS=$seconds tools/fuzz.sh $name"
  fi
done
echo "fuzz step took $(( $(date +%s) - t0 )) s (build and seeds $(( t1 - t0 )) s)"
exit $status
