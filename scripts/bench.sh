#!/usr/bin/env bash
# Runs the engine benchmarks from the given build folder, then times whole
# programs: zfet on the same computations, with python3 beside it when it is
# installed (hyperfine when available, else a plain timing loop).
set -euo pipefail
build=${1:-build}
zfet="$build/cli/zfet"
bench="$build/bench/zfet_bench"

if [ -x "$bench" ]; then
  echo "== Engine benchmarks (Google Benchmark)"
  "$bench"
else
  echo "The benchmark program $bench is not built (is libbenchmark-dev installed?)."
fi
[ -x "$zfet" ] || { echo "zfet is not built: $zfet"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The same computations as zfet definition files and as Python programs.
{
  printf 'A * A;\nA = ('
  for ((i = 0; i < 60; i++)); do
    [ $i -gt 0 ] && printf ', '
    printf '('
    for ((j = 0; j < 60; j++)); do
      [ $j -gt 0 ] && printf ', '
      printf '%d' $(((i + 2 * j) % 7))
    done
    printf ')'
  done
  printf ');\n'
} >"$work/matrix.zfet"
cat >"$work/matrix.py" <<'PY'
A = [[(i + 2 * j) % 7 for j in range(60)] for i in range(60)]
print([[sum(A[i][k] * A[k][j] for k in range(60)) for j in range(60)] for i in range(60)])
PY

echo 'sum(vector(1, 1, 100000))' >"$work/sum.zfet"
echo 'print(sum(list(range(1, 100001))))' >"$work/sum.py"

echo 'sum(sin(vector(0, 0.001, 100000)))' >"$work/sin.zfet"
printf 'import math\nprint(sum([math.sin(0.001 * i) for i in range(100000)]))\n' >"$work/sin.py"

printf 'fib(25);\nfib(n) = n < 2 ? n : fib(n - 1) + fib(n - 2);\n' >"$work/fib.zfet"
printf 'def fib(n):\n    return n if n < 2 else fib(n - 1) + fib(n - 2)\nprint(fib(25))\n' >"$work/fib.py"

{
  echo 'c1999;'
  echo 'c0 = 1;'
  for ((i = 1; i < 2000; i++)); do echo "c$i = c$((i - 1)) + 1;"; done
} >"$work/defs.zfet"
{
  echo 'import sys'
  echo 'sys.setrecursionlimit(10000)'
  echo 'def c0(): return 1'
  for ((i = 1; i < 2000; i++)); do echo "def c$i(): return c$((i - 1))() + 1"; done
  echo 'print(c1999())'
} >"$work/defs.py"

# The interpreter itself, not a wrapper in front of it (a version manager's
# shim would add its own start time to every run).
have_python=0
python=""
if command -v python3 >/dev/null 2>&1; then
  python=$(python3 -c 'import sys; print(sys.executable)' 2>/dev/null || true)
fi
if [ -n "$python" ] && [ -x "$python" ]; then
  have_python=1
  echo "python3: $python"
else
  echo "python3 is not installed: timing zfet alone."
fi

# The session replies above (BM_Session...) with 1000 definitions: zfet
# compiles and runs its whole container text for every input; python3 beside
# it doing the same with the same definitions as Python functions.
if [ $have_python = 1 ]; then
  echo
  "$python" - <<'PY'
import timeit
text = "".join(f"def f{i}(x): return x * {i} + 1\n" for i in range(1000))
text += "r = f999(3) + f500(2)\n"
n = 100
t = timeit.timeit(lambda: exec(compile(text, "session", "exec"), {}), number=n)
print(f"python3, the 1000 definitions and the expression compiled and run: {t / n * 1000:.2f} ms")
PY
fi

# Mean wall time of a command in milliseconds over a few runs.
time_ms() {
  local runs=5 start end
  "$@" >/dev/null
  start=$(date +%s%N)
  for ((r = 0; r < runs; r++)); do "$@" >/dev/null; done
  end=$(date +%s%N)
  echo $(((end - start) / runs / 1000000))
}

echo
echo "== Results (first line, cut to 60 characters)"
for name in sum sin fib defs; do
  line=$(printf '%-8s zfet: %s' "$name" "$("$zfet" "$work/$name.zfet" 2>&1 | head -1 | cut -c1-60)")
  [ $have_python = 1 ] && line+="   python3: $("$python" "$work/$name.py" 2>&1 | head -1 | cut -c1-60)"
  echo "$line"
done

echo
echo "== Whole programs: zfet$([ $have_python = 1 ] && echo ' and python3')"
for name in matrix sum sin fib defs; do
  if command -v hyperfine >/dev/null 2>&1; then
    commands=("$zfet $work/$name.zfet")
    [ $have_python = 1 ] && commands+=("$python $work/$name.py")
    hyperfine --warmup 1 --runs 10 "${commands[@]}"
  else
    line=$(printf '%-8s zfet %6s ms' "$name" "$(time_ms "$zfet" "$work/$name.zfet")")
    [ $have_python = 1 ] && line+=$(printf '   python3 %6s ms' "$(time_ms "$python" "$work/$name.py")")
    echo "$line"
  fi
done

if [ -x "$build/shell/zfet-calc-start-bench" ]; then
  echo
  scripts/bench_calc.sh "$build"
fi
