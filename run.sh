#!/usr/bin/env bash
# Sets up what is missing, builds a release build and runs the client on sample/.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"
./tools/setup.sh
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DDV_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"
cd sample
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$root/build/release/src/Dornavel" "$@"
fi
exec "$root/build/release/src/Dornavel" "$@"
