#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer in build-fuzz/ and runs
# each of them for FUZZ_SECONDS (all at once), starting from a seed corpus
# made of the examples and the end-to-end cases and from the corpus that
# earlier runs grew. Inputs that crash, leak, break a check or run longer
# than FUZZ_TIMEOUT seconds are kept in fuzz/findings/<target>/, and fuzzing
# goes on after them (libFuzzer's fork mode); the exit status is 1 when any
# target found one. A summary line per target gives its executions and
# coverage; the whole output is in build-fuzz/logs/<target>.log.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
timeout=${FUZZ_TIMEOUT:-10}
targets=${FUZZ_TARGETS:-"expression updates textfile app"}
build=build-fuzz

scripts/setup.sh fuzz
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
  -DZFET_FUZZ=ON -DZFET_TESTS=OFF -DZFET_BENCHMARKS=OFF -DZFET_WINDOW=OFF >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target fuzz_dictionary \
  $(for t in $targets; do printf ' fuzz_%s' "$t"; done)

# The seeds: every example, the text of every end-to-end case, the kept
# regressions; for the updates, an example followed by a broken and by a
# changed copy of itself; for the file decoder, the examples in each
# encoding; for the calculator, the script of every zfet --app case.
seeds="$build/seeds"
rm -rf "$seeds"
mkdir -p "$seeds/expression" "$seeds/updates" "$seeds/textfile" "$seeds/app" "$build/logs"
awk -v dir="$seeds/expression" '
  /^=== / { if (text != "") print text > (dir "/case-" (++n)); text = ""; on = 1; next }
  /^--- / { if (on && text != "") print text > (dir "/case-" (++n)); text = ""; on = 0; next }
  on { text = text (text == "" ? "" : "\n") $0 }
  END { if (on && text != "") print text > (dir "/case-" (++n)) }
' tests/cli/cases/*.txt
awk -v dir="$seeds/app" '
  /^=== / { if (script != "") print script > (dir "/case-" (++n)); script = ""; on = 0; next }
  /^--- stdin/ { on = 1; next }
  /^--- / { if (on && script != "") print script > (dir "/case-" (++n)); script = ""; on = 0; next }
  on { script = script (script == "" ? "" : "\n") $0 }
  END { if (on && script != "") print script > (dir "/case-" (++n)) }
' tests/cli/cases/app_*.txt
i=0
for f in examples/*.zfet; do
  i=$((i + 1))
  cp "$f" "$seeds/expression/example-$i"
  cp "$f" "$seeds/updates/example-$i"
  { cat "$f"; printf '\0'; cat "$f"; printf 'broken = (;\n'; printf '\0'; cat "$f"; printf 'extra = 1;\n'; } \
    >"$seeds/updates/edits-$i"
  cp "$f" "$seeds/textfile/utf8-$i"
  { printf '\xEF\xBB\xBF'; cat "$f"; } >"$seeds/textfile/utf8-mark-$i"
  iconv -f UTF-8 -t UTF-16LE "$f" >"$seeds/textfile/utf16le-$i" 2>/dev/null || true
  iconv -f UTF-8 -t UTF-16BE "$f" >"$seeds/textfile/utf16be-$i" 2>/dev/null || true
  iconv -f UTF-8 -t UTF-16 "$f" >"$seeds/textfile/utf16-mark-$i" 2>/dev/null || true
done
for t in $targets; do
  [ -d "fuzz/regressions/$t" ] && cp -r "fuzz/regressions/$t/." "$seeds/$t/"
done
"$build/fuzz/fuzz_dictionary" >"$build/zfet.dict"

status=0
pids=()
for t in $targets; do
  mkdir -p "$build/corpus/$t" "fuzz/findings/$t"
  "$build/fuzz/fuzz_$t" "$build/corpus/$t" "$seeds/$t" -dict="$build/zfet.dict" \
    -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=4096 -max_len=8192 \
    -artifact_prefix="fuzz/findings/$t/" >"$build/logs/$t.log" 2>&1 &
  pids+=($!)
done
i=0
for t in $targets; do
  rc=0
  wait "${pids[$i]}" || rc=$?
  i=$((i + 1))
  # The status lines of the fork mode read "#RUNS: cov: EDGES ft: FEATURES ...".
  last=$(grep -E '^#[0-9]+: cov:' "$build/logs/$t.log" | tail -1)
  runs=$(sed -E 's/^#([0-9]+):.*/\1/' <<<"$last")
  cov=$(grep -oE 'cov: [0-9]+' <<<"$last" || true)
  ft=$(grep -oE 'ft: [0-9]+' <<<"$last" || true)
  found=$(find "fuzz/findings/$t" -type f | wc -l)
  echo "fuzz_$t: ${runs:-0} executions, ${cov:-cov: 0} edges, ${ft:-ft: 0} features, $found findings (exit $rc)"
  if [ "$rc" -ne 0 ] || [ "$found" -ne 0 ]; then status=1; fi
done
exit $status
