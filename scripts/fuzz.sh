#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer in build-fuzz/, with the
# invariant checks (ZFET_CHECKS) on, and runs each of them for FUZZ_SECONDS,
# FUZZ_PARALLEL targets at a time (default: as many as there are cores; 1
# runs them one after the other). FUZZ_TARGETS names the targets to run
# (default: all four). Each starts from the seed corpus that fuzz_seeds
# writes (the examples and the end-to-end cases, as make test replays them),
# from the kept regressions and from the corpus that earlier runs grew.
# Inputs that crash, leak, break a check or run longer than FUZZ_TIMEOUT
# seconds are kept in fuzz/findings/<target>/, and fuzzing goes on after
# them (libFuzzer's fork mode); the exit status is 1 when any target found
# one. A summary line per target gives its executions and coverage; the
# whole output is in build-fuzz/logs/<target>.log. Each target runs in a
# folder of its own under build-fuzz/run/, its working folder and TMPDIR, so
# that what its inputs write stays there.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${FUZZ_SECONDS:-60}
timeout=${FUZZ_TIMEOUT:-10}
targets=${FUZZ_TARGETS:-"expression updates textfile app"}
parallel=${FUZZ_PARALLEL:-}
[ -n "$parallel" ] || parallel=$(nproc 2>/dev/null || echo 2)
build=$root/build-fuzz

for t in $targets; do
  case $t in
    expression | updates | textfile | app) ;;
    *) echo "fuzz.sh: no fuzz target named $t (expression, updates, textfile, app)" >&2; exit 2 ;;
  esac
done
if ! [[ $parallel =~ ^[1-9][0-9]*$ ]]; then
  echo "fuzz.sh: FUZZ_PARALLEL must be a positive number, not '$parallel'" >&2
  exit 2
fi

scripts/setup.sh fuzz
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
  -DZFET_FUZZ=ON -DZFET_CHECKS=ON -DZFET_TESTS=OFF -DZFET_BENCHMARKS=OFF -DZFET_WINDOW=OFF >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target fuzz_dictionary fuzz_seeds \
  $(for t in $targets; do printf ' fuzz_%s' "$t"; done)

mkdir -p "$build/logs"
"$build/fuzz/fuzz_seeds" "$root" "$build/seeds"
"$build/fuzz/fuzz_dictionary" >"$build/zfet.dict"

# Runs one target in the background; its pid goes to started.
start() {
  local t=$1 run=$build/run/$1
  rm -rf "$run"
  mkdir -p "$run" "$build/corpus/$t" "$root/fuzz/findings/$t"
  local dirs=("$build/corpus/$t" "$build/seeds/$t")
  [ -d "$root/fuzz/regressions/$t" ] && dirs+=("$root/fuzz/regressions/$t")
  (
    cd "$run"
    TMPDIR=$run exec "$build/fuzz/fuzz_$t" "${dirs[@]}" -dict="$build/zfet.dict" \
      -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
      -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=4096 -max_len=8192 \
      -artifact_prefix="$root/fuzz/findings/$t/" >"$build/logs/$t.log" 2>&1
  ) &
  started=$!
}

# Prints the summary line of a target that ended with status rc.
summary() {
  local t=$1 rc=$2
  # The status lines of the fork mode read "#RUNS: cov: EDGES ft: FEATURES ...".
  local last runs cov ft found
  last=$(grep -E '^#[0-9]+: cov:' "$build/logs/$t.log" | tail -1 || true)
  runs=$(sed -E 's/^#([0-9]+):.*/\1/' <<<"$last")
  cov=$(grep -oE 'cov: [0-9]+' <<<"$last" || true)
  ft=$(grep -oE 'ft: [0-9]+' <<<"$last" || true)
  found=$(find "$root/fuzz/findings/$t" -type f | wc -l)
  echo "fuzz_$t: ${runs:-0} executions, ${cov:-cov: 0} edges, ${ft:-ft: 0} features, $found findings (exit $rc)"
  if [ "$rc" -ne 0 ] || [ "$found" -ne 0 ]; then status=1; fi
}

status=0
declare -A running=() # pid -> target
for t in $targets; do
  while [ "${#running[@]}" -ge "$parallel" ]; do
    rc=0
    wait -n -p ended "${!running[@]}" || rc=$?
    summary "${running[$ended]}" "$rc"
    unset "running[$ended]"
  done
  echo "fuzz_$t: running for $seconds seconds (log: build-fuzz/logs/$t.log)"
  start "$t"
  running[$started]=$t
done
while [ "${#running[@]}" -gt 0 ]; do
  rc=0
  wait -n -p ended "${!running[@]}" || rc=$?
  summary "${running[$ended]}" "$rc"
  unset "running[$ended]"
done
exit $status
