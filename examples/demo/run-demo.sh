#!/usr/bin/env bash
# Builds the sample package into a fresh ./demo folder of the project and starts it there in
# the terminal. DOS_DRIVES is unset, so drive C is that folder: the installer proposes C:\DEMO,
# which is made ready beforehand, so Return installs the product into demo/DEMO, and after the
# read-me it offers to start the sample program. (Type another path, such as C:\APPS\DEMO, to
# see the installer offer to create it.)
#   usage: examples/demo/run-demo.sh BIN_DIR    (BIN_DIR holds mkpackage, stub and lzh)
set -euo pipefail
bin=$(cd "${1:?usage: run-demo.sh BIN_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
out="$here/../../demo"
for tool in mkpackage stub lzh; do
  if [ ! -x "$bin/$tool" ]; then
    echo "run-demo.sh: $bin/$tool is missing (./run build makes it)" >&2
    exit 1
  fi
done

rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
# git keeps no empty folder, so the product is copied and given its empty SAVES there.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp -R "$here/product" "$stage/product"
mkdir -p "$stage/product/SAVES"
"$bin/mkpackage" --manifest "$here/demo.ini" "$stage/product" -o "$out/DEMO.EXE"
"$bin/mkpackage" verify "$out/DEMO.EXE" >/dev/null
rm -rf "$stage"
trap - EXIT

mkdir -p "$out/DEMO"
cd "$out"
unset DOS_DRIVES
exec ./DEMO.EXE
