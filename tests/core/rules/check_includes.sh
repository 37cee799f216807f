#!/usr/bin/env bash
# The core has to build for real-mode DOS: no operating-system headers and none of the
# heavy standard headers that the DOS runtime does not provide. And every include runs down
# the layers.
set -u
root=$1
bad='iostream|fstream|sstream|filesystem|thread|chrono|regex|map|unordered_map|set|cctype|cstdio|stdio\.h|unistd\.h|fcntl\.h|termios\.h|sys/.*|windows\.h|dos\.h|signal\.h|csignal|cmath'
status=0
for dir in installer screen lzh; do
  [ -d "$root/$dir" ] || continue
  hits=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*<($bad)>" "$root/$dir" || true)
  if [ -n "$hits" ]; then
    echo "forbidden include in the portable core:"; echo "$hits"; status=1
  fi
  hits=$(grep -rnwE 'float|double|snprintf|printf|stoi|throw|dynamic_cast|typeid' --include='*.cpp' --include='*.h' "$root/$dir" | grep -v '^\s*//' | grep -vE '//.*\b(float|double|printf|throw)\b' || true)
  if [ -n "$hits" ]; then
    echo "construct the DOS runtime cannot carry:"; echo "$hits"; status=1
  fi
done
# The layers' own headers, each including only downwards: installer -> screen ->
# platform/platform.h; lzh stands alone; a platform includes nothing above it (the DOS runtime
# lies inside platform/dos).
layer_rule() {  # dir, allowed quoted-include pattern
  [ -d "$root/$1" ] || return 0
  local hits
  hits=$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$root/$1" |
         grep -vE "#[[:space:]]*include[[:space:]]*\"($2)\"" || true)
  if [ -n "$hits" ]; then
    echo "include against the layering in $1/:"; echo "$hits"; status=1
  fi
}
layer_rule installer 'installer/[^"]*|screen/[^"]*|platform/platform\.h'
layer_rule screen 'screen/[^"]*|platform/platform\.h'
layer_rule lzh 'lzh/[^"]*'
layer_rule platform 'platform/[^"]*'
[ $status -eq 0 ] && echo "core includes clean"
exit $status
