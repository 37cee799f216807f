#!/usr/bin/env bash
# Extraction speed of our lzh beside lhasa, as whole processes (hyperfine), printed as ratios:
#   1. "x" of a mixed corpus archive (text, source code, programs of this machine, random data)
#   2. "e" of the last entry of a 1,000-entry archive: one run per file, as the installer does
#   3. "x" of 5,000 small files in one folder (target: at most 0.5 x lhasa's time), where a cost
#      per file that grows with the files already in the folder shows at once
# A ratio below 1.00 means lzh is faster.
set -euo pipefail
build=${1:?usage: run.sh BUILD_DIR}
lzh=$(cd "$build" && pwd)/bin/lzh
for tool in "$lzh" lhasa hyperfine python3; do
  command -v "$tool" >/dev/null || { echo "lzhtool bench: $tool is missing" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export DOS_DRIVES="C=$work" TZ=UTC

# -- the corpus, the same on every run of one machine --------------------------------------------
corpus=$work/src/CORPUS
mkdir -p "$corpus/TEXT" "$corpus/SRC" "$corpus/BIN" "$corpus/RANDOM"
python3 - "$corpus/TEXT" <<'PY'
import random, sys
random.seed(1)
words = open('/usr/share/common-licenses/GPL-3').read().split()
for i in range(8):
    out, size = [], 0
    while size < 600000:
        line = ' '.join(random.choice(words) for _ in range(random.randint(4, 14))) + '\n'
        out.append(line); size += len(line)
    open(f'{sys.argv[1]}/T{i}.TXT', 'w').write(''.join(out))
PY
find /usr/include -maxdepth 2 -name '*.h' -type f | sort | sed -n 1,400p | while read -r f; do
  cp "$f" "$corpus/SRC/$(basename "$f" | tr 'a-z' 'A-Z' | tr -c 'A-Z0-9.\n' '_')" 2>/dev/null || true
done
for f in /usr/bin/cmake /usr/bin/gdb /usr/bin/perl /usr/bin/bash /usr/bin/tar; do
  [ -f "$f" ] && cp "$f" "$corpus/BIN/$(basename "$f" | tr 'a-z' 'A-Z').BIN"
done
head -c 2000000 /dev/urandom >"$corpus/RANDOM/NOISE.BIN"

(cd "$work" && "$lzh" a /n2 CORPUS 'SRC\CORPUS' >/dev/null)
if ! (cd "$work" && "$lzh" t /n2 CORPUS >/dev/null); then
  echo "lzhtool bench: our archive of the corpus does not test clean; made with jlha instead" >&2
  rm -f "$work/CORPUS.LZH"
  (cd "$work/src" && jlha c ../CORPUS.LZH CORPUS >/dev/null)
fi

# texts NAME COUNT SEED FEWEST MOST: COUNT files F0000.TXT... of FEWEST to MOST words in
# $work/src/NAME, archived as $work/NAME.LZH
texts() {
  mkdir -p "$work/src/$1"
  python3 - "$work/src/$1" "$2" "$3" "$4" "$5" <<'PY'
import random, sys
folder, count, seed, fewest, most = sys.argv[1], *map(int, sys.argv[2:])
random.seed(seed)
words = open('/usr/share/common-licenses/GPL-3').read().split()
for i in range(count):
    text = ' '.join(random.choice(words) for _ in range(random.randint(fewest, most)))
    open(f'{folder}/F{i:04d}.TXT', 'w').write(text)
PY
  (cd "$work" && "$lzh" a /n2 "$1" "SRC\\$1" >/dev/null)
}

texts MANY 1000 2 100 900  # 1,000 small entries
last='MANY\F0999.TXT'
texts FLAT 5000 3 20 200  # 5,000 small files in one folder

mean() {  # hyperfine JSON, command index
  python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][int(sys.argv[2])]["mean"])' "$@"
}
ratio() { python3 -c 'import sys; print("%.2f" % (float(sys.argv[1]) / float(sys.argv[2])))' "$@"; }

out=$work/out
mkdir -p "$out"
cd "$out"
hyperfine -N --warmup 2 --min-runs 10 --export-json "$work/x.json" \
  --prepare "rm -rf $out/CORPUS $out/corpus" \
  "$lzh x /m1 /n2 'C:\\CORPUS.LZH'" \
  "lhasa xfq2 $work/CORPUS.LZH" >/dev/null 2>"$work/hyperfine.err" ||
  { cat "$work/hyperfine.err" >&2; exit 1; }
hyperfine -N --warmup 5 --min-runs 30 --export-json "$work/e.json" \
  "$lzh e /p1m1c1a1n2 'C:\\MANY.LZH' '$last'" \
  "lhasa efq2 $work/MANY.LZH many/f0999.txt" >/dev/null 2>"$work/hyperfine.err" ||
  { cat "$work/hyperfine.err" >&2; exit 1; }
# The folder case alternates the two runs, so that a change in the machine's load between them
# falls on both alike; medians of wall time and of CPU time (user + system).
python3 - "$out" "$lzh" "$work/FLAT.LZH" >"$work/flat.txt" <<'PY'
import os, shutil, statistics, subprocess, sys, time
out, lzh, archive = sys.argv[1:]
runs = {"lzh": ([lzh, "x", "/m1", "/n2", "C:\\FLAT.LZH"]), "lhasa": (["lhasa", "xfq2", archive])}
wall, cpu = {k: [] for k in runs}, {k: [] for k in runs}
for i in range(12):
    for name, argv in runs.items():
        for d in ("FLAT", "flat"):
            shutil.rmtree(os.path.join(out, d), ignore_errors=True)
        start = time.monotonic()
        child = subprocess.Popen(argv, cwd=out, stdout=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        if status != 0:
            sys.exit("%s failed" % name)
        if i >= 2:  # the first two warm the caches
            wall[name].append(time.monotonic() - start)
            cpu[name].append(usage.ru_utime + usage.ru_stime)
ratio = lambda t: statistics.median(t["lzh"]) / statistics.median(t["lhasa"])
print("%.2f %.2f" % (ratio(wall), ratio(cpu)))
PY
rm -rf "$out/FLAT" "$out/flat"
"$lzh" x /m1 /n2 'C:\FLAT.LZH' >/dev/null
[ "$(find "$out/FLAT" -type f | wc -l)" = 5000 ] ||
  { echo "lzhtool bench: lzh x did not extract the 5,000 files" >&2; exit 1; }
[ -s "$out/F0999.TXT" ] || { echo "lzhtool bench: lzh e did not extract the last entry" >&2; exit 1; }
[ -s "$out/many/f0999.txt" ] || { echo "lzhtool bench: lhasa e did not extract the entry" >&2; exit 1; }

size=$(du -sk "$work/CORPUS.LZH" | cut -f1)
printf 'lzh x / lhasa x, %s KB archive of text, source, programs, random: %s\n' "$size" \
  "$(ratio "$(mean "$work/x.json" 0)" "$(mean "$work/x.json" 1)")"
printf 'lzh e / lhasa e, last entry of a 1,000-entry archive:            %s\n' \
  "$(ratio "$(mean "$work/e.json" 0)" "$(mean "$work/e.json" 1)")"
read -r flat_wall flat_cpu <"$work/flat.txt"
printf 'lzh x / lhasa x, 5,000 files in one folder:                      %s (target <= 0.50;' \
  "$flat_wall"
printf ' CPU time %s)\n' "$flat_cpu"
