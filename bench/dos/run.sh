#!/usr/bin/env bash
# The DOS package in DOSBox: install time of a 100-file package beside one LZH.EXE x of the same
# archive as a ratio, the DOS stub's code size against its budget, and the package overhead.
# Builds the DOS programs (as ./run dos does, in BUILD_DIR/dos) and TICKS.COM when needed.
set -euo pipefail
build=${1:?usage: run.sh BUILD_DIR}
build=$(cd "$build" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
for tool in "$build/bin/mkpackage" dosbox nasm nm python3; do
  command -v "$tool" >/dev/null || { echo "dos bench: $tool is missing" >&2; exit 1; }
done
dos=$build/dos
[ -f "$dos/build.ninja" ] || cmake -S "$root/dos" -B "$dos" -G Ninja >/dev/null
cmake --build "$dos" >/dev/null
nasm -f bin -o "$dos/TICKS.COM" "$here/ticks.asm"
exec python3 "$here/dos_bench.py" "$build/bin" "$dos" "$dos/TICKS.COM"
