#!/usr/bin/env bash
# Times zfet-calc from its start to its first painted window (the benchmark
# build of the program ends there), beside python3 opening an empty Tk
# window when tkinter is there. Needs a display: without one it runs under
# xvfb-run when that is installed, else it says so and stops.
set -euo pipefail
build=${1:-build}
bench="$build/window/zfet-calc-start-bench"
if [ ! -x "$bench" ]; then
  echo "The start-up benchmark of zfet-calc is not built: $bench" >&2
  exit 1
fi
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  if command -v xvfb-run >/dev/null 2>&1 && [ -z "${ZFET_BENCH_IN_XVFB:-}" ]; then
    ZFET_BENCH_IN_XVFB=1 exec xvfb-run -a "$0" "$build"
  fi
  echo "No display and no xvfb-run: the start-up of zfet-calc is not timed."
  exit 0
fi

commands=("$bench" "$bench examples/shapes.zfet")
tk="import tkinter; w = tkinter.Tk(); w.after(0, w.destroy); w.mainloop()"
if command -v python3 >/dev/null 2>&1 && python3 -c "$tk" >/dev/null 2>&1; then
  commands+=("python3 -c '$tk'")
fi
echo "== zfet-calc: start to the first painted window"
if command -v hyperfine >/dev/null 2>&1; then
  hyperfine -N --warmup 3 --runs 30 "${commands[@]}"
else
  for c in "${commands[@]}"; do
    start=$(date +%s%N)
    for ((r = 0; r < 20; r++)); do bash -c "$c" >/dev/null 2>&1; done
    end=$(date +%s%N)
    printf '%6s ms  %s\n' $(((end - start) / 20 / 1000000)) "$c"
  done
fi
