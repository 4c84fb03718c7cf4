#!/usr/bin/env bash
# Runs zfet from the given build folder. Without further arguments it shows
# the command and the output of zfet on an example definition file.
set -euo pipefail
build=${1:-build}
shift || true
zfet="$build/cli/zfet"
if [ ! -x "$zfet" ]; then
  echo "zfet is not built: $zfet" >&2
  exit 1
fi
if [ $# -gt 0 ]; then
  exec "$zfet" "$@"
fi
example=examples/shapes.zfet
echo "\$ zfet $example"
"$zfet" "$example"
