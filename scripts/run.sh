#!/usr/bin/env bash
# Runs the program from the given build folder.
set -euo pipefail
build=${1:-build}
shift || true
if [ -x "$build/cli/zfet" ]; then
  exec "$build/cli/zfet" "$@"
fi
echo "Built the engine library; the console command zfet does not exist yet."
