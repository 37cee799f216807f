#!/usr/bin/env bash
# The installer end to end, as a whole process on a pseudo-terminal with the real stub:
#   1. a package of 1,000 files, 50 MB in all: install time (from the "y" that confirms the
#      target to the closing window) beside one "lhasa x" of the same
#      archive into an empty folder, side by side in one run, printed as a ratio (target <= 2)
#   2. the installer's peak memory (VmHWM) for a 1 MB and a 200 MB package: the difference
#      (target: within 1 MB)
set -euo pipefail
build=${1:?usage: run.sh BUILD_DIR}
bin=$(cd "$build" && pwd)/bin
for tool in "$bin/stub" "$bin/lzh" "$bin/mkpackage" lhasa python3; do
  command -v "$tool" >/dev/null || { echo "install bench: $tool is missing" >&2; exit 1; }
done
exec python3 "$(dirname "$0")/install_bench.py" "$bin"
