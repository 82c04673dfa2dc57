#!/usr/bin/env bash
# bench/update.sh BENCH_UPDATE [RUNS]
# Times bench_update against `xz -dc` and `bsdtar -x` as whole processes, on
# inputs made here: 200 MB of generated text, xz-compressed, and a zip of
# 5,000 small files. Prints the median wall time of each side and the peak
# resident memory; the LZMA driver holds the compressed download in memory, as
# the client does, so its size is printed too.
set -euo pipefail
bin=$(realpath "$1")
runs=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work" <<'EOF'
import os, random, sys, zipfile
work = sys.argv[1]
rng = random.Random(7)
words = ["".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 9)))
         for _ in range(20000)]
with open(os.path.join(work, "text"), "w") as f:
    size = 0
    while size < 200_000_000:
        line = " ".join(rng.choice(words) for _ in range(12)) + " %d\n" % rng.getrandbits(40)
        f.write(line)
        size += len(line)
with zipfile.ZipFile(os.path.join(work, "files.zip"), "w", zipfile.ZIP_DEFLATED) as z:
    for i in range(5000):
        z.writestr("data/d%02d/f%04d.txt" % (i % 50, i), ("entry %d " % i) * rng.randint(10, 200))
EOF
xz -T1 -6 -k "$work/text"
rm "$work/text"
echo "compressed input: $(stat -c %s "$work/text.xz") bytes"

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# time_one OUTDIR CMD...: wall seconds and peak KiB of one run, into $work/t.
# Each run starts with nothing of the earlier runs left to write back: the
# extraction makes its files durable with one syncfs, which would otherwise
# also write out the 200 MB the step before it left behind.
time_one() {
  local out=$1; shift
  rm -rf "$out"; mkdir -p "$out"
  sync
  /usr/bin/time -f "%e %M" -o "$work/t" "$@"
}

for i in $(seq "$runs"); do
  time_one "$work/o1" "$bin" lzma "$work/text.xz" "$work/o1"; cat "$work/t" >>"$work/lzma-ours"
  time_one "$work/o2" sh -c "xz -dc '$work/text.xz' > '$work/o2/out'"; cat "$work/t" >>"$work/lzma-xz"
  time_one "$work/z1" "$bin" zip "$work/files.zip" "$work/z1"; cat "$work/t" >>"$work/zip-ours"
  time_one "$work/z2" bsdtar -xf "$work/files.zip" -C "$work/z2"; cat "$work/t" >>"$work/zip-bsdtar"
done
cmp "$work/o1/out" "$work/o2/out"
diff -r "$work/z1" "$work/z2"

for side in lzma-ours lzma-xz zip-ours zip-bsdtar; do
  echo "$side: $(cut -d' ' -f1 "$work/$side" | median) s, peak $(cut -d' ' -f2 "$work/$side" | median) KiB"
done
