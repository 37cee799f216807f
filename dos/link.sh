#!/usr/bin/env bash
# link.sh OUT.EXE SCRIPT.ld OBJECTS...: GNU ld to ELF (ld skips --gc-sections when it writes a
# binary format directly), objcopy to the MZ file, then the checks and the size budget.
set -euo pipefail
out=$1 script=$2
shift 2
elf=${out%.*}.elf
ld -m elf_i386 --nmagic --gc-sections --no-check-sections -z noexecstack --no-warn-rwx-segments \
-T "$script" -Map "${out%.*}.map" -o "$elf" "$@"
objcopy -O binary "$elf" "$out"
here=$(dirname "$0")
"$here/check386.sh" "$elf" "$out"
