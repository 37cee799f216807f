#!/usr/bin/env bash
# Runs every bench/<part>/run.sh with the benchmark build directory; each prints its ratios.
set -uo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
status=0
for script in "$here"/*/run.sh; do
  [ -x "$script" ] || continue
  echo "== $(basename "$(dirname "$script")")"
  "$script" "$build" || status=1
done
exit $status
