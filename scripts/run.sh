#!/usr/bin/env bash
# Runs zfet from the given build folder. Without further arguments it starts
# the window zfet-calc on an example definition file when a display is
# there, and otherwise shows the command and the output of zfet on it.
set -euo pipefail
build=${1:-build}
shift || true
zfet="$build/cli/zfet"
calc="$build/window/zfet-calc"
if [ ! -x "$zfet" ]; then
  echo "zfet is not built: $zfet" >&2
  exit 1
fi
if [ $# -gt 0 ]; then
  exec "$zfet" "$@"
fi
example=examples/shapes.zfet
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$calc" ]; then
  echo "\$ zfet-calc $example"
  exec "$calc" "$example"
fi
if [ -x "$calc" ]; then
  echo "No display (DISPLAY and WAYLAND_DISPLAY are not set), so not starting zfet-calc;"
else
  echo "zfet-calc is not built ($calc);"
fi
echo "zfet evaluates the example instead:"
echo "\$ zfet $example"
"$zfet" "$example"
