#!/usr/bin/env bash
# Writes the sample's sound: sample/sounds/chime.ogg, one second of a 660 Hz
# sine at half scale with short fades, made by sox and encoded by oggenc.
# The sample-run test measures this length in what the client plays.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/sample/sounds"
mkdir -p "$out"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
sox -r 44100 -c 1 -n -b 16 "$scratch/chime.wav" synth 1.0 sine 660 vol 0.5 fade 0.01 1.0 0.05
oggenc -Q --serial 1 -o "$out/chime.ogg" "$scratch/chime.wav"
