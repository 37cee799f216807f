#!/usr/bin/env bash
# Builds the compression corpus in DIR (about 56 MB), the same way on every run on a machine:
#   text/      licences (one file), English man pages decompressed, the word list if present
#   source/    C and C++ headers from /usr/include
#   binaries/  executables and libraries from /usr/bin and /usr/lib
#   random/    incompressible data from a fixed-seed generator
# Files are taken in byte order of their paths until each part has its share. Names are
# folded to lower case with every character DOS refuses turned into '_', so that a DOS-style
# archiver stores every file as jlha does (a name that folds onto one taken already is left
# out). A finished corpus is left alone; remove DIR to rebuild it.
#
#   make-corpus.sh DIR
set -eu  # no pipefail: the file lists are cut short on purpose
export LC_ALL=C
dir=${1:?usage: make-corpus.sh DIR}
mb=$((1024 * 1024))
text_budget=$((16 * mb))
source_budget=$((16 * mb))
binary_budget=$((16 * mb))
random_size=$((8 * mb))

[ -f "$dir/.complete" ] && exit 0
rm -rf "$dir"
mkdir -p "$dir"/{text,source,binaries,random}

# take BUDGET DEST FILTER: copies the files named on stdin (NUL-separated, sorted) into DEST
# under their paths, passing each through FILTER (cat or zcat), until BUDGET bytes are used.
take() {
  local budget=$1 dest=$2 filter=$3 used=0 path size out
  # With LC_ALL=C the folding and the character class work on bytes.
  while IFS= read -r -d '' path; do
    [ -f "$path" ] && [ ! -L "$path" ] && [ -r "$path" ] || continue
    out=${path%.gz}
    out=${out,,}
    out="$dest${out//[^a-z0-9._\/-]/_}"
    [ -e "$out" ] && continue
    mkdir -p "$(dirname "$out")"
    "$filter" <"$path" >"$out" 2>/dev/null || { rm -f "$out"; continue; }
    size=$(stat -c %s "$out")
    # One huge file would make a part of one member; keep files under a quarter of the part.
    if [ "$size" -eq 0 ] || [ "$size" -gt $((budget / 4)) ]; then rm -f "$out"; continue; fi
    used=$((used + size))
    [ "$used" -ge "$budget" ] && break
  done
  return 0
}

licences=$(find /usr/share/common-licenses -type f | sort)
# shellcheck disable=SC2086
cat $licences >"$dir/text/licences.txt"
left=$((text_budget - $(stat -c %s "$dir/text/licences.txt")))
if [ -f /usr/share/dict/words ]; then
  cp /usr/share/dict/words "$dir/text/words.txt"
  left=$((left - $(stat -c %s "$dir/text/words.txt")))
fi
find /usr/share/man/man[1-9] -name '*.gz' -print0 | sort -z | take "$left" "$dir/text" zcat
find /usr/include -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.tcc' \) -print0 | sort -z |
  take "$source_budget" "$dir/source" cat
{ find /usr/bin -type f -print0 | sort -z; find /usr/lib -type f \( -name '*.so*' -o -name '*.a' \) -print0 | sort -z; } |
  take "$binary_budget" "$dir/binaries" cat

# Fixed-seed pseudo-random bytes: Python's generator when present, Perl's otherwise.
if command -v python3 >/dev/null; then
  python3 - "$dir/random" "$random_size" <<'EOF'
import random, sys
out, size = sys.argv[1], int(sys.argv[2])
rng = random.Random(20240229)
for i in range(4):
    with open(f"{out}/noise{i}.bin", "wb") as f:
        f.write(rng.randbytes(size // 4))
EOF
else
  perl -e 'srand(20240229); for $i (0..3) { open(F, ">", "$ARGV[0]/noise$i.bin");
    print F pack("C*", map { int(rand(256)) } 1..($ARGV[1] / 4)); close F }' "$dir/random" "$random_size"
fi
touch "$dir/.complete"
du -s --apparent-size --block-size=1 "$dir"/* | awk '{ printf "%-10s %10d bytes\n", $2, $1 }' >&2
