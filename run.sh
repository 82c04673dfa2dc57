#!/usr/bin/env bash
# Sets up what is missing, builds a release build and runs the client on sample/:
# the demo world (our game peer's login service and game server on 127.0.0.1)
# runs in the background for as long as the client does.
#   ./run.sh                   log into the demo world
#   ./run.sh --sample-showcase the engine showcase, without the demo world
# Other options go to the client as they stand.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"
./tools/setup.sh
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DDV_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"
client="$root/build/release/src/Dornavel"

run_client() {
  cd "$root/sample"
  if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" "$client" "$@"
  else
    "$client" "$@"
  fi
}

for option in "$@"; do
  if [ "$option" = "--sample-showcase" ]; then
    run_client "$@"
    exit
  fi
done

# The peer's lines go to a file of our own; its login port is read from there.
. "$root/tools/demo-world.sh"
peer_dir=$(mktemp -d)
peer_pid=
stop_peer() {
  if [ -n "$peer_pid" ]; then
    kill -TERM "$peer_pid" 2>/dev/null || true
    wait "$peer_pid" 2>/dev/null || true
    peer_pid=
  fi
  rm -rf "$peer_dir"
}
trap stop_peer EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
PYTHONPATH="$root/tools" PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -m gamepeer demo >"$peer_dir/out" 2>&1 &
peer_pid=$!

login_port=$(demo_world_port "$peer_dir/out" "$peer_pid") || exit 1
echo "run.sh: demo world on 127.0.0.1, login port $login_port (log in as demo@dornavel.test / sample)"
status=0
run_client "--sample-login=$login_port" "$@" || status=$?
exit "$status"
