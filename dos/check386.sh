#!/usr/bin/env bash
# check386.sh PROG.elf PROG.EXE: fails on instructions a 386 without coprocessor cannot run
# (DOSBox hangs silently on CMOV), on an MZ header whose image size is not the file's size, and
# on a code segment or near data over the 60 KB budget; prints what is left of the budget.
set -euo pipefail
elf=$1 exe=$2
bad=$(objdump -d -m i8086 -j .text "$elf" |
      awk -F'\t' 'NF >= 3 { split($3, w, " "); print w[1] }' |
      grep -E '^(cmov|fcmov|f[a-z]+|bswap|cmpxchg|xadd|cpuid|rdtsc|sysenter|movq|movd|movdq|movap|movup|pxor|xorp|emms|ud2|lfence|mfence|sfence|prefetch|pause)' |
      sort | uniq -c || true)
if [ -n "$bad" ]; then
  echo "$exe: instructions above the 386:" >&2
  echo "$bad" >&2
  exit 1
fi
if objdump -d -m i8086 -j .text "$elf" | grep -qE '%(xmm|mm[0-7]|st\()'; then
  echo "$exe: MMX/SSE/x87 registers in the code" >&2
  exit 1
fi
read -r last pages < <(od -An -tu2 -j2 -N4 "$exe")
size=$(stat -c %s "$exe")
image=$(( pages * 512 - (last ? 512 - last : 0) ))
if [ "$image" -ne "$size" ]; then
  echo "$exe: MZ header says $image bytes, the file has $size" >&2
  exit 1
fi
sym() { echo $(( 16#$(nm "$elf" | awk -v s="$1" '$3 == s { print $1 }') )); }
code=$(sym __text_size) near=$(sym __near_data_size) heap=$(( $(sym __heap_end) - $(sym __heap_start) ))
budget=61440
printf '%s: %d bytes; code %d of %d (%d left), near data %d of %d (%d left), heap %d\n' \
  "$(basename "$exe")" "$size" "$code" "$budget" $((budget - code)) "$near" "$budget" \
  $((budget - near)) "$heap"
if [ "$code" -gt "$budget" ] || [ "$near" -gt "$budget" ]; then
  echo "$(basename "$exe"): over the 60 KB budget" >&2
  exit 1
fi
