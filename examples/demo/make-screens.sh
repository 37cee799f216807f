#!/usr/bin/env bash
# Pictures of the sample package's screens, as the README shows them: the package built from
# examples/demo as ./run demo builds it, then `mkpackage screens` on it.
#   usage: examples/demo/make-screens.sh BIN_DIR OUT_DIR   (BIN_DIR holds mkpackage, stub, lzh)
set -euo pipefail
bin=$(cd "${1:?usage: make-screens.sh BIN_DIR OUT_DIR}" && pwd)
out=${2:?usage: make-screens.sh BIN_DIR OUT_DIR}
here=$(cd "$(dirname "$0")" && pwd)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
# git keeps no empty folder, so the product is copied and given its empty SAVES there.
cp -R "$here/product" "$stage/product"
mkdir -p "$stage/product/SAVES"
"$bin/mkpackage" --quiet --manifest "$here/demo.ini" "$stage/product" -o "$stage/DEMO.EXE"
"$bin/mkpackage" screens "$stage/DEMO.EXE" -o "$out"
