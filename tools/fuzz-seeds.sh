#!/usr/bin/env bash
# Writes the seed inputs of the fuzz targets into <dir>/<target name without
# _fuzz>/, from the project's own generators. Called by tools/fuzz.sh; the
# reproducers of past faults are in tests/fuzz/corpus instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
mkdir -p "$dir"/{json,manifest,state,url,binarytree,config,qvml,png,html,css,base64,sheet,loginreply,message,ogg,framing,dat,sprites,appearances,archive}

cp "$root"/tests/fixtures/markup/*.qvml "$dir/qvml"/ 2>/dev/null || true
# Particle files and style files are QVML documents too; their readers need a
# GL context, so the parser is what is fuzzed of them.
/usr/bin/python3 "$root/tools/make-particles.py" "$dir/particles" >/dev/null
cp "$dir"/particles/*.qvps "$dir/qvml"/
rm -rf "$dir/particles"
cp "$root"/sample/client/*.qvui "$dir/qvml"/
printf 'a: 1\n  b: [x, y]\n  - item\nc: |\n  text\n' >"$dir/qvml/seed1"
printf '&v: 5\nx: $v\nhttp://h:80/p: v\n"a:b": ~\n' >"$dir/qvml/seed2"

# Stills and animations of every colour type, from the decoder's own test suite.
/usr/bin/python3 "$root/tests/graphics/make_pngs.py" "$dir/pngsuite" >/dev/null
cp "$dir"/pngsuite/*.png "$dir/png"/
rm -rf "$dir/pngsuite"

printf '<!DOCTYPE html><div id=a class="b c"><p>one<p>t&amp;w&#x41;<ul><li>x<li>{{ y }}</ul></div>' >"$dir/html/seed1"
printf '<table><tr><td>a<td>b</table><script>if (a<b) f();</script><select><option>o</select><!--c' >"$dir/html/seed2"

printf '@media x { a:hover, b > .c[title="x,y"] { color: red !important; --v: calc(1px; 2px) } }\n@import "i";' >"$dir/css/seed1"
printf 'div:not(:focus, .k):nth-child(2n+1)::before, p:is(:checked) { font: 12px/1 "a;b"; x } /* c' >"$dir/css/seed2"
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

printf 'Zm9vYmFy' >"$dir/base64/seed1"
printf 'Zg==' >"$dir/base64/seed2"
printf '+/8=' >"$dir/base64/seed3"

# Sprite sheets of a small picture with the sheet tool of the asset tests.
convert -size 384x384 xc:'#ff00ff' -fill '#3060a0' -draw 'rectangle 0,0 40,40' \
  -fill '#20c040' -draw 'circle 200,200 260,260' "PNG32:$dir/sheet.png"
python3 "$root/tools/make-assets.py" sheet "$dir/sheet/bmp4" "$dir/sheet.png"
python3 "$root/tools/make-assets.py" sheet "$dir/sheet/bmp3" "$dir/sheet.png" bmp3 padding=0
python3 "$root/tools/make-assets.py" sheet "$dir/sheet/bmp5" "$dir/sheet.png" bmp5
rm -f "$dir/sheet.png"

# The login service's own replies, each behind a status byte (0: 200, 3: 401).
python3 -c '
import os, sys
sys.path.insert(0, sys.argv[1])
from loginserver import REPLIES
for n, (path, (status, reason, body)) in enumerate(sorted(REPLIES.items())):
    with open(os.path.join(sys.argv[2], "reply%d" % n), "wb") as f:
        f.write(bytes([0 if status == 200 else 3]) + body.encode())
' "$root/tests/net" "$dir/loginreply"

# Messages: a length, the bytes, then the operations (see message_fuzz.cpp).
printf '\x10\x00\x03\x00abc\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x08\x00\x01\x02\x03\x09\x0a\x05\x00\x0b\xff\x7f' \
  >"$dir/message/seed1"
printf '\x04\x00\xff\xff\xff\xff\x03\x03\x06\xf0\xff\x01\x04\x03xyz\x02\x02\x00\x05\x02ab' >"$dir/message/seed2"

# Short tones through sox and oggenc, as the sound tests make them.
sox -n -r 8000 -b 16 -e signed -c 1 "$dir/ogg/mono.wav" synth 0.05 sine 440
sox -n -r 11025 -b 16 -e signed -c 2 "$dir/ogg/stereo.wav" synth 0.05 sine 300 sine 500
oggenc -Q -q -1 -o "$dir/ogg/mono" "$dir/ogg/mono.wav"
oggenc -Q -q -1 -o "$dir/ogg/stereo" "$dir/ogg/stereo.wav"
rm -f "$dir"/ogg/*.wav

# Packet records: received and sent lines, a blank payload, odd and bad digits.
mkdir -p "$dir/record"
printf '< 0 0a0b0c\n> 5 ffee\n< 70 \n< 100 00112233445566778899aabbccddeeff\n' >"$dir/record/seed1"
printf '< 1 1\r\n\n< 2 zz0g\n< x 00\n< 3 01\n' >"$dir/record/seed2"

# Frames: an options byte (1 block, 2 checksum, 4 sequence, 8 XTEA), the key,
# then [kind][length][bytes] records: frames from the test peer's framing
# (plain, per-message deflate, one continued deflate stream with and without
# its tail) and bodies for our sender (odd kind).
python3 -c '
import os, struct, sys, zlib
sys.path.insert(0, sys.argv[1])
from peer import frame
key = [0x01234567, 0x89abcdef, 0xfedcba98, 0x76543210]
bodies = [bytes([0x0a, 1, 2, 3]), bytes(range(13)), b"\x1e" * 40]
def record(kind, data):
    return bytes([kind]) + struct.pack("<H", len(data)) + data
for opts in range(16):
    cfg = {"block": opts & 1, "checksum": opts & 2, "sequence": opts & 4, "xtea": key if opts & 8 else None}
    head = bytes([opts]) + struct.pack("<4I", *key)
    out = head + b"".join(record(0, frame(b, cfg, n)) for n, b in enumerate(bodies))
    out += b"".join(record(1, b) for b in bodies)
    open(os.path.join(sys.argv[2], "opts%d" % opts), "wb").write(out)
    if not opts & 4:
        continue
    for mode in ("whole", "stream", "tailless"):
        stream = zlib.compressobj(wbits=-15)
        out = head
        for n, b in enumerate(bodies):
            if mode == "whole":
                one = zlib.compressobj(wbits=-15)
                packed = one.compress(b) + one.flush(zlib.Z_FINISH)
            else:
                packed = stream.compress(b) + stream.flush(zlib.Z_SYNC_FLUSH)
                if mode == "tailless":
                    packed = packed[:-4]
            out += record(0, frame(packed, cfg, n, compressed=True))
        open(os.path.join(sys.argv[2], "opts%d-%s" % (opts, mode)), "wb").write(out)
' "$root/tests/net" "$dir/framing"

# Thing-type records from the asset tests' writer: a version index and
# category byte, a feature byte (1 u32 sprites, 2 idle phases, 4 frame groups,
# 8 negative offsets; see dat_fuzz.cpp), then the records.
mkdir -p "$dir/dat"
common='{"attrs": [["ground", 7], ["light", 3, 4], ["displacement", 65533, 5], ["elevation", 9],
  ["minimapColor", 12], ["pickupable"]], "groups": [{"width": 2, "height": 2, "exact": 64,
  "px": 4, "py": 2, "pz": 3, "layers": 2, "phases": 3, "first": 600}]},
  {"attrs": [["lensHelp", 1100], ["cloth", 8], ["stackable"]]}, {"groups": [{"px": 3, "first": 70}]},
  {"attrs": [["writable", 80], ["ground", 3]]}, {"attrs": [["market", 1, 2, 3, "ware", 4, 5]], "groups": [{"phases": 2}]},
  {"all": true}'
creature='{"category": 1, "attrs": [["ground", 7], ["light", 3, 4], ["displacement", 65533, 5]], "groups": [{"px": 2, "first": 700}]},
  {"category": 1, "groups": [{"type": 0, "phases": 2, "anim": {"durations": [[10, 20], [30, 40]]}},
  {"type": 1, "width": 2, "height": 2, "exact": 64, "phases": 3, "first": 9}]}'
# version index, category, feature byte, version, feature numbers, records
while read -r index category bits version features records; do
  [ "$features" = - ] && features=
  printf "{\"version\": $version, \"features\": [$features], \"records\": [${!records}]}" \
    | python3 "$root/tools/make-assets.py" things "$dir/dat.body" - >/dev/null
  { printf "\\x$(printf %02x $(( index | category << 4 )))\\x$(printf %02x "$bits")"; cat "$dir/dat.body"; } \
    >"$dir/dat/v$version-c$category-f$bits"
done <<'TABLE'
9 0 0 1098 - common
10 0 9 1100 18,116 common
10 0 2 1100 59 common
5 0 0 860 - common
4 2 0 780 - common
1 3 0 740 - common
10 1 15 1100 18,59,71,116 creature
TABLE
rm -f "$dir/dat.body"

# Documents and sheets of the html5lib and tinycss2 oracle tests (inputs only).
split_records() { # oracle file, folder, prefix: every other record is an input
  python3 -c '
import os, sys
data, at, n = open(sys.argv[1], "rb").read(), 0, 0
while at < len(data):
    nl = data.index(b"\n", at)
    size = int(data[at:nl])
    body = data[nl + 1:nl + 1 + size]
    at = nl + 1 + size
    if n % 2 == 0 and len(body) <= 4096:
        open(os.path.join(sys.argv[2], "%s%d" % (sys.argv[3], n // 2)), "wb").write(body)
    n += 1
' "$@"
}
/usr/bin/python3 "$root/tests/html/html5lib_oracle.py" tree 127 24 "$dir/html5lib.txt"
split_records "$dir/html5lib.txt" "$dir/html" tree
/usr/bin/python3 "$root/tests/html/html5lib_oracle.py" refs 127 8 "$dir/html5lib.txt"
split_records "$dir/html5lib.txt" "$dir/html" refs
/usr/bin/python3 "$root/tests/html/css_oracle.py" 127 24 "$dir/tinycss2.txt"
split_records "$dir/tinycss2.txt" "$dir/css" sheet
rm -f "$dir/html5lib.txt" "$dir/tinycss2.txt"

# Sprite files from the asset tests' writer behind a flags byte (1 VXB, 2 alpha,
# 4 32-bit count, 8 sprites of 64 pixels; see sprites_fuzz.cpp).
mkdir -p "$dir/sprites"
sprite_seed() { # name, flags, kind, description
  printf "%s" "$4" | /usr/bin/python3 "$root/tools/make-assets.py" "$3" "$dir/sprite.body" - >/dev/null
  { printf "\\x$(printf %02x "$2")"; cat "$dir/sprite.body"; } >"$dir/sprites/$1"
}
sprite_seed small 0 spr '{"count": 9, "signature": 305419896, "sprites": {"1": {"runs": [{"clear": 0, "pixels": 30}]},
  "3": {"runs": [{"clear": 4, "pixels": 20}]}, "6": {"runs": [{"clear": 10, "pixels": 10}, {"clear": 100, "pixels": 3}]},
  "7": {"runs": [{"clear": 1, "pixels": 20}, {"clear": 0, "pixels": 30}], "trim": 2}}}'
sprite_seed alpha 14 spr '{"u32": true, "alpha": true, "size": 64, "count": 3, "sprites": {
  "1": {"runs": [{"clear": 0, "pixels": 40}, {"clear": 0, "pixels": 1, "alpha": 128}]}, "3": {"runs": [{"clear": 3, "pixels": 9}]}}}'
sprite_seed vxb 9 vxb '{"entries": [{"name": "1.png", "width": 4, "height": 4, "seed": 1},
  {"name": "12.png", "width": 2, "height": 6, "seed": 2}, {"name": " +7", "width": 3, "height": 5, "seed": 3}], "sprites": 20}'
rm -f "$dir/sprite.body"

# Appearances (first byte 0) and static data (1) encoded by protoc from text.
mkdir -p "$dir/appearances"
proto_seed() { # name, first byte, schema, text
  printf '%s' "$4" | /usr/bin/python3 "$root/tools/make-assets.py" encode "$3" "$dir/proto.body" -
  { printf "\\x0$2"; cat "$dir/proto.body"; } >"$dir/appearances/$1"
}
proto_seed objects 0 appearances 'object { id: 5 name: "n" description: "d" flags { unpass: true take: true
  market { name: "m" } light { brightness: 3 color: 4 } } frame_group { sprite_info { pattern_width: 1 pattern_height: 1
  pattern_depth: 1 layers: 1 sprite_id: 5 } } } object { id: 7 flags { container: true } }'
proto_seed outfits 0 appearances 'outfit { id: 2 frame_group { sprite_info { pattern_width: 1 pattern_height: 1
  pattern_depth: 1 layers: 1 animation { sprite_phase { duration_min: 10 duration_max: 20 } sprite_phase { } }
  sprite_id: 1 sprite_id: 2 } } frame_group { fixed_frame_group: FIXED_FRAME_GROUP_OUTFIT_MOVING sprite_info {
  pattern_width: 4 pattern_height: 1 pattern_depth: 1 layers: 1 is_opaque: true sprite_id: 5 sprite_id: 6 sprite_id: 7
  sprite_id: 8 } } } effect { id: 1 } missile { id: 3 }'
proto_seed races 1 staticdata 'monsters { raceId: 5 name: "Cave Rat" category: 2 outfit { looktype: 70000
  lookaddons: 259 colors { head: 1 body: 2 legs: 3 feet: 4 } } } monsters { raceId: 6 name: "rat king" outfit {
  lookitem: 3031 looktype: 9 } } bosses { raceId: 7 name: "Ratmother" }'
rm -f "$dir/proto.body"

# Downloads and archives of the standard tools behind a flags byte (1 and 2:
# the operation, 4 strip, 8 spooled, 16 LZMA) and a sub-path (see archive_fuzz.cpp).
tree="$dir/archive.tree"
mkdir -p "$tree/pkg/data/sub" "$tree/pkg/mydata"
printf 'a' >"$tree/pkg/a.txt"
seq 1 800 >"$tree/pkg/data/b.txt"
printf '\0\1\2\3' >"$tree/pkg/data/sub/c.bin"
printf 'x' >"$tree/pkg/mydata/x.png"
printf 'top' >"$tree/top.txt"
( cd "$tree" && zip -q0r ../archive.stored.zip pkg top.txt && zip -q9r ../archive.deflated.zip pkg top.txt &&
  bsdtar --format zip -cf ../archive.bsdtar.zip pkg top.txt && 7z a -tzip -mm=BZip2 -bd -bso0 ../archive.bzip2.zip pkg )
archive_seed() { # name, flags byte, sub-path (none for a download), file
  { printf "\\x$(printf %02x "$2")"; [ $(( $2 & 3 )) = 1 ] || printf "\\x$(printf %02x ${#3})%s" "$3"; cat "$4"; } \
    >"$dir/archive/$1"
}
for kind in stored deflated bsdtar bzip2; do
  archive_seed "$kind" 0 "" "$dir/archive.$kind.zip"
  archive_seed "$kind-data-strip-spooled" 12 data "$dir/archive.$kind.zip"
done
archive_seed stored-file-strip 4 pkg/a.txt "$dir/archive.stored.zip"
xz -c "$tree/pkg/data/b.txt" >"$dir/archive.xz"
xz -c --format=lzma "$tree/pkg/data/b.txt" >"$dir/archive.lzma"
lzip -c "$tree/pkg/data/b.txt" >"$dir/archive.lz"
for kind in xz lzma lz; do
  archive_seed "download-$kind" 17 "" "$dir/archive.$kind"
  archive_seed "download-$kind-spooled" 25 "" "$dir/archive.$kind"
done
printf '\x01plain bytes' >"$dir/archive/download-plain"
n=0
for entry in pkg/data/a.png pkg/mydata/a.png ./a/../b.txt 'a\data\config.ini.bak' ../x C:/x /abs; do
  printf '\x06\x04data%s' "$entry" >"$dir/archive/filter$(( n += 1 ))"
done
rm -rf "$tree" "$dir"/archive.*

# Every server message the game peer encodes, at each version boundary.
PYTHONPATH="$root/tools" PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -m gamepeer corpus "$dir/dispatch" \
  --assets "$root/tests/fuzz/game/assets.json" >/dev/null
# The game layer's other targets: records, set-up files, minimap files and
# satellite chunks, partly made of the dispatch seeds.
/usr/bin/python3 "$root/tools/fuzz-game-seeds.py" "$dir"
