#!/usr/bin/env bash
# -lh5- compression against the reference tools, on the corpus of make-corpus.sh:
#   size of our archive / jlha's, per part            (must be below 1)
#   size of our archive / gzip -9's, on the whole     (must be at most 1.12)
#   time to create the archive, ours / jlha's         (must be at most 1/3)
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

for tool in jlha gzip hyperfine; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is not installed" >&2; exit 2; }
done
"$here/make-corpus.sh" "$corpus"
rm -rf "$work"
mkdir -p "$work"

# ours NAME PART...: creates $work/NAME.LZH from the parts.
if [ -x "$build/bin/lzh" ]; then
  ours_name="lzh a"
  ours() {
    local name=$1
    shift
    # Status 1 means an entry was skipped: the sizes would not compare like with like.
    (cd "$corpus" && DOS_DRIVES="C=$corpus;D=$work" "$build/bin/lzh" a /n2 "D:\\$name" "$@") ||
      { echo "run.sh: lzh a failed or skipped files (status $?)" >&2; exit 2; }
  }
elif [ -x "$build/bin/lzh_pack" ]; then
  ours_name="lzh_pack"
  ours() {
    local name=$1
    shift
    (cd "$corpus" && "$build/bin/lzh_pack" "$work/$name.LZH" "$@")
  }
else
  echo "run.sh: neither $build/bin/lzh nor $build/bin/lzh_pack is built" >&2
  exit 2
fi

# theirs NAME PART...: jlha's -lh5- archive $work/NAME.lzh.
theirs() {
  local name=$1
  shift
  rm -f "$work/$name.lzh"
  (cd "$corpus" && jlha ao5 "$work/$name.lzh" "$@" >/dev/null 2>&1)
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
printf '%-10s %12s %12s %12s %8s\n' part original ours jlha ours/jlha
for part in "${parts[@]}"; do
  ours "OURS_$part" "$part"
  theirs "JLHA_$part" "$part"
  original=$(du -s --apparent-size --block-size=1 "$corpus/$part" | cut -f1)
  o=$(size "$work/OURS_$part.LZH")
  j=$(size "$work/JLHA_$part.lzh")
  r=$(ratio "$o" "$j")
  printf '%-10s %12d %12d %12d %8s  %s\n' "$part" "$original" "$o" "$j" "$r" \
    "$(verdict "$(awk -v a="$o" -v b="$j" 'BEGIN { print (a < b) }')")"
done

echo
ours OURS_ALL "${parts[@]}"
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
json=$work/timing.json
hyperfine --style basic --warmup 1 --runs 3 --export-json "$json" \
  --prepare "rm -f '$work/OURS_ALL.LZH' '$work/JLHA_ALL.lzh'" \
  -n ours "$(declare -f ours); build='$build' corpus='$corpus' work='$work'; ours OURS_ALL ${parts[*]}" \
  -n jlha "cd '$corpus' && jlha ao5 '$work/JLHA_ALL.lzh' ${parts[*]} >/dev/null 2>&1" >/dev/null
read -r t_ours t_jlha < <(awk '
  /"command": "ours"/ { which = "ours" } /"command": "jlha"/ { which = "jlha" }
  /"mean":/ { gsub(/[",]/, "", $2); mean[which] = $2 }
  END { print mean["ours"], mean["jlha"] }' "$json")
r=$(ratio "$t_ours" "$t_jlha")
printf 'time to create the whole archive: ours/jlha %s (%.2f s / %.2f s, at most 0.333)  %s\n' \
  "$r" "$t_ours" "$t_jlha" "$(verdict "$(awk -v r="$r" 'BEGIN { print (r <= 1 / 3) }')")"
exit $status
