#!/usr/bin/env bash
# Bytes sent to the terminal for a full repaint and for a one-cell change, and the CPU a
# program uses while it waits for a key; each figure with its bound.
set -u
build=$1
exec "$build/bin/terminal_bench"
