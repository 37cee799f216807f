#!/usr/bin/env bash
# Compression against the reference tools, on the corpus of make-corpus.sh:
#   size of our archive / jlha's, per part and method (-lh5- /o5, -lh6- /o6, -lh7- /o7; must be
#     at most 0.97, and for the incompressible part at most 1), and for the whole corpus
#   size of our -lh5- archive / gzip -9's, on the whole (must be at most 1.12)
#   time to create the whole archive, ours / jlha's, per method (must be at most 1/3)
# The archives stay in BUILD_DIR/bench-work/lzh; breakdown.py shows where their bytes go.
# Ours is the archiver's own "lzh a" when it is built, else lzh_pack (the library driven by a
# small program). gzip compresses each file on its own, as "gzip -9 -r" would and as an
# archive does; a tar of the whole through gzip -9 is shown beside it for reference.
#
#   run.sh BUILD_DIR
set -euo pipefail
export LC_ALL=C
build=$(cd "${1:?usage: run.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
corpus=$build/bench-corpus/lzh
work=$build/bench-work/lzh
parts=(text source binaries random)

for tool in jlha gzip; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is not installed" >&2; exit 2; }
done
"$here/make-corpus.sh" "$corpus"
rm -rf "$work"
mkdir -p "$work"

# ours NAME METHOD PART...: creates $work/NAME.LZH from the parts with -lhMETHOD-.
if [ -x "$build/bin/lzh" ]; then
  ours_name="lzh a"
  ours() {
    local name=$1 method=$2
    shift 2
    # Status 1 means an entry was skipped: the sizes would not compare like with like.
    (cd "$corpus" && DOS_DRIVES="C=$corpus;D=$work" "$build/bin/lzh" a /n2o"$method" "D:\\$name" "$@") ||
      { echo "run.sh: lzh a failed or skipped files (status $?)" >&2; exit 2; }
  }
elif [ -x "$build/bin/lzh_pack" ]; then
  ours_name="lzh_pack"
  ours() {
    local name=$1 method=$2
    shift 2
    (cd "$corpus" && "$build/bin/lzh_pack" -"$method" "$work/$name.LZH" "$@")
  }
else
  echo "run.sh: neither $build/bin/lzh nor $build/bin/lzh_pack is built" >&2
  exit 2
fi

# theirs NAME METHOD PART...: jlha's -lhMETHOD- archive $work/NAME.lzh.
theirs() {
  local name=$1 method=$2
  shift 2
  rm -f "$work/$name.lzh"
  (cd "$corpus" && jlha ao"$method" "$work/$name.lzh" "$@" >/dev/null 2>&1)
}

size() { stat -c %s "$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
status=0
verdict() {  # verdict OK-CONDITION
  if [ "$1" = 1 ]; then echo "ok"; else echo "FAIL"; status=1; fi
}

echo "corpus: $corpus ($(du -s --apparent-size --block-size=1 "$corpus" | cut -f1) bytes)"
echo "ours: $ours_name"
echo
printf '%-10s %-6s %12s %12s %12s %9s\n' part method original ours jlha ours/jlha
for method in 5 6 7; do
  sum_ours=0
  sum_jlha=0
  for part in "${parts[@]}"; do
    ours "OURS_${part}_$method" "$method" "$part"
    theirs "JLHA_${part}_$method" "$method" "$part"
    original=$(du -s --apparent-size --block-size=1 "$corpus/$part" | cut -f1)
    o=$(size "$work/OURS_${part}_$method.LZH")
    j=$(size "$work/JLHA_${part}_$method.lzh")
    sum_ours=$((sum_ours + o))
    sum_jlha=$((sum_jlha + j))
    limit=0.97
    [ "$part" = random ] && limit=1
    printf '%-10s -lh%s- %12d %12d %12d %9s  %s\n' "$part" "$method" "$original" "$o" "$j" \
      "$(ratio "$o" "$j")" "$(verdict "$(awk -v a="$o" -v b="$j" -v l="$limit" 'BEGIN { print (a <= l * b) }')")"
  done
  printf '%-10s -lh%s- %12s %12d %12d %9s\n' all "$method" "" "$sum_ours" "$sum_jlha" \
    "$(ratio "$sum_ours" "$sum_jlha")"
done

echo
ours OURS_ALL 5 "${parts[@]}"
whole=$(size "$work/OURS_ALL.LZH")
gzip_files=$(cd "$corpus" && find "${parts[@]}" -type f -print0 | sort -z |
  xargs -0 sh -c 'for f; do gzip -9 -c "$f" | wc -c; done' _ | awk '{ s += $1 } END { print s }')
gzip_tar=$( (cd "$corpus" && tar cf - "${parts[@]}") | gzip -9 | wc -c)
r=$(ratio "$whole" "$gzip_files")
printf 'whole: ours %d, gzip -9 per file %d: ours/gzip %s (at most 1.12)  %s\n' "$whole" \
  "$gzip_files" "$r" "$(verdict "$(awk -v r="$r" 'BEGIN { print (r <= 1.12) }')")"
printf '       for reference, tar | gzip -9 %d: ours/tar.gz %s\n' "$gzip_tar" \
  "$(ratio "$whole" "$gzip_tar")"

echo
# Interleaved rounds, so that a change in the machine's load falls on both alike; medians.
seconds() {  # seconds COMMAND...: wall time of one run
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
for method in 5 6 7; do
  ours_times=()
  jlha_times=()
  for round in 1 2 3 4 5; do
    rm -f "$work/OURS_ALL.LZH" "$work/JLHA_ALL.lzh"
    ours_times+=("$(seconds ours OURS_ALL "$method" "${parts[@]}")")
    jlha_times+=("$(seconds theirs JLHA_ALL "$method" "${parts[@]}")")
  done
  t_ours=$(printf '%s\n' "${ours_times[@]}" | median)
  t_jlha=$(printf '%s\n' "${jlha_times[@]}" | median)
  r=$(ratio "$t_ours" "$t_jlha")
  printf 'time to create the whole -lh%s- archive, median of 5 interleaved: ours/jlha %s\n' "$method" "$r"
  printf '  (%.2f s / %.2f s, at most 0.333)  %s\n' "$t_ours" "$t_jlha" \
    "$(verdict "$(awk -v r="$r" 'BEGIN { print (r <= 1 / 3) }')")"
done
echo
echo "where the bytes go: $here/breakdown.py $work/OURS_text_5.LZH $work/JLHA_text_5.lzh"
exit $status
