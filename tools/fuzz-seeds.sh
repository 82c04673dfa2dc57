#!/usr/bin/env bash
# Writes the seed inputs of the launcher, node-tree and settings fuzz targets
# into <dir>/<target name without _fuzz>/. Called by tools/fuzz.sh.
set -euo pipefail
dir=$1
mkdir -p "$dir"/{json,manifest,state,url,binarytree,config}
sha=$(printf 'ab%.0s' $(seq 32))

printf '{"a": [1, -2.5e3, true, false, null], "b": {"c": "d\\u00e9\\ud83d\\ude00\\n"}, "e": []}' >"$dir/json/seed1"
printf '[{"k":"v"},"x\\"y",0,1E+2,-0]' >"$dir/json/seed2"

manifest() {
  printf '{"schema": 1, "channel": "release", "version": "1.4", "generation": 12, "minimumGeneration": 3, '
  printf '"createdAt": "2026-01-01", "files": [{"path": "Dornavel.exe", "sha256": "%s", "size": 10}, ' "$sha"
  printf '{"path": "data/things.dat", "sha256": "%s"}, {"path": "/modules/a\\\\b.lua", "sha256": "%s", "size": 0}]}' \
    "${sha^^}" "$sha"
}
manifest >"$dir/manifest/seed1"
printf '{"schema": 1, "channel": "release", "generation": 1, "files": []}' >"$dir/manifest/seed2"

printf '{\n  "generation": 12,\n  "minimumGeneration": 3,\n  "version": "1.4",\n  "manifestSha256": "%s",\n' "$sha" >"$dir/state/seed1"
printf '  "files": [\n    "Dornavel.exe",\n    "data/a\\\\b\\"c"\n  ]\n}\n' >>"$dir/state/seed1"
printf '{\n  "generation": 5,\n  "files": []\n}\n' >"$dir/state/seed2"

printf 'https://updates.example:8443/client/update/manifest.json' >"$dir/url/seed1"
printf 'https://[::1]/x?y#z' >"$dir/url/seed2"
printf 'https://127.0.0.1/a%%20b' >"$dir/url/seed3"

# root (0, 1, child (2, escaped FE, grandchild (3)), 4, child (5)); a string and a point.
printf '\xfe\x00\x01\xfe\x02\xfd\xfe\xfe\x03\xff\xff\x04\xfe\x05\xff\xff' >"$dir/binarytree/seed1"
printf '\xfe\x00\x03\x00abc\x07\x09\xfe\x01\x02\x03\x04\x05\x06\x07\x08\xff\xff' >"$dir/binarytree/seed2"
# A chain of nodes one level past the nesting limit (256 levels below the root).
{ printf '\xfe%.0s' $(seq 0 257); printf '\xff%.0s' $(seq 0 257); } >"$dir/binarytree/chain"

# First byte even: a settings file; odd: config.ini.
printf '\x00volume: 80\nname: "  spaced: \\"x\\"  "\nservers:\n  - a\n  - b\nwindow:\n  size: 800 600\n  pos: [1, 2]\n' \
  >"$dir/config/seed1"
printf '\x00a: |\n  text\n  more\nb: ~\n&v: 5\nc: $v\n' >"$dir/config/seed2"
printf '\x00a: [unclosed\n' >"$dir/config/seed3"
printf '\x01[graphics]\nmaxAtlasSize=0x4000\nmapAtlasSize=010\n[font]\nwidget=verdana-11px ; c\nitem-count=x\n' \
  >"$dir/config/seed4"
