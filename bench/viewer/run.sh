#!/usr/bin/env bash
# The read-me viewer's memory: a 50 MB and a 100 MB read-me against a 50 KB one.
set -euo pipefail
build=$1
exec "$build/bin/viewer_memory"
