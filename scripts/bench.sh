#!/usr/bin/env bash
# Runs the engine benchmarks, the soak and the refresh of the calculator from
# the given build folder, then times whole programs side by side: zfet, lua5.4
# and python3 on the same small computations (hyperfine, median of RUNS runs each, default 20, the commands
# of a workload taking turns), and prints the table of the medians and of the
# ratios to lua5.4; then the workloads at real size, zfet beside lua5.4 and
# luajit's interpreter (luajit -joff), each sized so that lua5.4 takes a few
# tenths of a second (median of BIG_RUNS rounds, default 9). Only ratios
# measured in one run mean anything: this machine's speed drifts.
#
# A workload at real size is a function big_NAME that writes NAME.zfet,
# NAME.lua and NAME.jit.lua (the LuaJIT program, where Lua 5.4's needs what
# LuaJIT lacks) into $work; its name joins the list `big`. Every program's
# first output line must be the same before any of them is timed.
#
# PARTS (default "engine small big calc") chooses what runs: the engine
# benchmarks, the small workloads, the workloads at real size, and the
# window's start.
set -euo pipefail
build=${1:-build}
runs=${RUNS:-20}
zfet="$build/cli/zfet"
bench="$build/bench/zfet_bench"
parts=" ${PARTS:-engine small big calc} "
want() { [[ $parts == *" $1 "* ]]; }

if ! want engine; then
  :
elif [ -x "$bench" ]; then
  echo "== Engine benchmarks (Google Benchmark)"
  "$bench"
else
  echo "The benchmark program $bench is not built (is libbenchmark-dev installed?)."
fi
# The calculator kept at work in one process: memory and time per
# evaluation over many edits and clock ticks (bench/soak.cpp).
soak="$build/bench/zfet_soak"
if [ -x "$soak" ]; then
  echo
  "$soak" || echo "The soak missed a goal (above)."
fi
# The calculator's refresh after one-line edits against its first evaluation,
# at 1,000 and 10,000 definitions (bench/refresh.cpp).
refresh="$build/bench/zfet_refresh"
if [ -x "$refresh" ]; then
  echo
  "$refresh" || echo "The refresh missed a goal (above)."
fi
[ -x "$zfet" ] || { echo "zfet is not built: $zfet"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ---- The workloads, each as a zfet file, a Lua program and a Python program.

echo '0' >"$work/startup.zfet"
echo 'print(0)' >"$work/startup.lua"
echo 'print(0)' >"$work/startup.py"

printf 'fib(25);\nfib(n) = n < 2 ? n : fib(n - 1) + fib(n - 2);\n' >"$work/fib.zfet"
cat >"$work/fib.lua" <<'LUA'
local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
print(fib(25))
LUA
printf 'def fib(n):\n    return n if n < 2 else fib(n - 1) + fib(n - 2)\nprint(fib(25))\n' >"$work/fib.py"

# The members are made first, then summed, as zfet does.
echo 'sum(vector(1, 1, 100000))' >"$work/sum.zfet"
cat >"$work/sum.lua" <<'LUA'
local v = {}
for i = 1, 100000 do v[i] = i end
local s = 0
for i = 1, #v do s = s + v[i] end
print(s)
LUA
echo 'print(sum(list(range(1, 100001))))' >"$work/sum.py"

echo 'sum(sin(vector(0, 0.001, 100000)))' >"$work/floatloop.zfet"
cat >"$work/floatloop.lua" <<'LUA'
local v, w = {}, {}
for i = 1, 100000 do v[i] = (i - 1) * 0.001 end
for i = 1, #v do w[i] = math.sin(v[i]) end
local s = 0.0
for i = 1, #w do s = s + w[i] end
print(s)
LUA
printf 'import math\nprint(sum([math.sin(0.001 * i) for i in range(100000)]))\n' >"$work/floatloop.py"

# A 60 by 60 integer matrix written as a literal, squared, the result printed.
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
} >"$work/matmul.zfet"
cat >"$work/matmul.lua" <<'LUA'
local n, A, C = 60, {}, {}
for i = 1, n do
  A[i] = {}
  for j = 1, n do A[i][j] = ((i - 1) + 2 * (j - 1)) % 7 end
end
for i = 1, n do
  local row, ai = {}, A[i]
  for j = 1, n do
    local s = 0
    for k = 1, n do s = s + ai[k] * A[k][j] end
    row[j] = s
  end
  C[i] = table.concat(row, ", ")
end
print("(" .. table.concat(C, ",\n ") .. ")")
LUA
cat >"$work/matmul.py" <<'PY'
A = [[(i + 2 * j) % 7 for j in range(60)] for i in range(60)]
print([[sum(A[i][k] * A[k][j] for k in range(60)) for j in range(60)] for i in range(60)])
PY

# N chained definitions, parsed, compiled and run.
definitions() {
  local n=$1 name=$2
  {
    echo "c$((n - 1));"
    echo 'c0 = 1;'
    for ((i = 1; i < n; i++)); do echo "c$i = c$((i - 1)) + 1;"; done
  } >"$work/$name.zfet"
  {
    echo 'function c0() return 1 end'
    for ((i = 1; i < n; i++)); do echo "function c$i() return c$((i - 1))() + 1 end"; done
    echo "print(c$((n - 1))())"
  } >"$work/$name.lua"
  {
    echo 'import sys'
    echo "sys.setrecursionlimit($((n + 1000)))"
    echo 'def c0(): return 1'
    for ((i = 1; i < n; i++)); do echo "def c$i(): return c$((i - 1))() + 1"; done
    echo "print(c$((n - 1))())"
  } >"$work/$name.py"
}
definitions 2000 defs
definitions 1000 defs1000
definitions 4000 defs4000
definitions 16000 defs16000

# ---- The peers: the interpreters themselves, not a wrapper in front of them
# (a version manager's shim would add its own start time to every run).
lua=$(command -v lua5.4 || true)
python=""
if command -v python3 >/dev/null 2>&1; then
  python=$(python3 -c 'import sys; print(sys.executable)' 2>/dev/null || true)
fi
[ -n "$lua" ] || echo "lua5.4 is not installed (scripts/setup.sh bench installs it): no ratios."
[ -n "$python" ] && [ -x "$python" ] || python=""

# The session replies above (BM_Session...) with 1000 definitions: zfet
# compiles and runs its whole container text for every input; python3 beside
# it doing the same with the same definitions as Python functions.
if want small && [ -n "$python" ]; then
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

if want small; then
echo
echo "== Results (first line, cut to 50 characters)"
for name in startup fib sum floatloop matmul defs; do
  line=$(printf '%-10s zfet: %s' "$name" "$("$zfet" "$work/$name.zfet" 2>&1 | head -1 | cut -c1-50)")
  [ -n "$lua" ] && line+="   lua: $("$lua" "$work/$name.lua" 2>&1 | head -1 | cut -c1-50)"
  echo "$line"
done
fi

if ! command -v hyperfine >/dev/null 2>&1; then
  echo "hyperfine is not installed (scripts/setup.sh bench installs it): no timings."
  exit 0
fi

# The median in milliseconds of each command, in the order given, one per
# line. The commands take turns: RUNS rounds of one run each, every other
# round in the reverse order, so that a drift of the machine's speed reaches
# them all alike (one hyperfine run of all the runs of each command after the
# other would let it favour one of them).
medians() {
  local csv="$work/times.csv" samples="$work/samples" n=$# r i
  : >"$samples"
  hyperfine -N --style none --warmup "${warmup:-3}" --runs 1 "$@" >/dev/null 2>&1
  for ((r = 0; r < runs; r++)); do
    local order=()
    for ((i = 0; i < n; i++)); do
      if ((r % 2 == 0)); then order+=("${@:i+1:1}"); else order+=("${@:n-i:1}"); fi
    done
    hyperfine -N --style none --runs 1 --export-csv "$csv" "${order[@]}" >/dev/null 2>&1
    awk -F, -v r="$r" -v n="$n" 'NR > 1 {
      k = r % 2 == 0 ? NR - 2 : n - (NR - 1)
      printf "%d %.6f\n", k, $4 * 1000 }' "$csv" >>"$samples"
  done
  for ((i = 0; i < n; i++)); do
    awk -v k="$i" '$1 == k { print $2 }' "$samples" | sort -n |
      awk '{ v[NR] = $1 } END { printf "%.2f\n", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
  done
}

# a / b to two places, or - when either is missing.
ratio() { [ "$2" = - ] || [ "$1" = - ] && echo - || awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

if want small; then
echo
echo "== Whole programs, median of $runs runs (ms), the commands of each workload taking turns"
printf '%-10s %10s %10s %10s %10s %10s\n' workload zfet lua5.4 python3 zfet/lua python/lua
for name in startup fib sum floatloop matmul defs defs1000 defs4000 defs16000; do
  # The chain of 16000 definitions passes the recursion question at depth
  # 10000: --yes answers it.
  commands=("$zfet --yes $work/$name.zfet")
  [ -n "$lua" ] && commands+=("$lua $work/$name.lua")
  [ -n "$python" ] && commands+=("$python $work/$name.py")
  mapfile -t t < <(medians "${commands[@]}")
  z=${t[0]}
  l=${t[1]:--}
  p=${t[2]:--}
  [ -z "$lua" ] && { p=$l; l=-; }
  printf '%-10s %10s %10s %10s %10s %10s\n' "$name" "$z" "$l" "$p" "$(ratio "$z" "$l")" "$(ratio "$p" "$l")"
done
echo
# How zfet's time grows with the definitions: the two texts taking turns.
mapfile -t t < <(medians "$zfet --yes $work/defs.zfet" "$zfet --yes $work/defs16000.zfet")
awk -v a="${t[1]}" -v b="${t[0]}" \
  'BEGIN { printf "zfet defs at 16000 definitions: %.2f times its time at 2000 (%s ms against %s, taking turns)\n", a / b, a, b }'
fi

# ---- The workloads at real size: zfet beside lua5.4 and luajit -joff.
big_runs=${BIG_RUNS:-9}
luajit=$(command -v luajit || true)

# A Lua 5.4 program for LuaJIT, which has no integer division: each
# (a + b) // 2 becomes floor((a + b) / 2) of the same integers.
jit_of() {
  { echo 'local floor = math.floor'; sed 's#(a + b) // 2#floor((a + b) / 2)#g' "$work/$1.lua"; } >"$work/$1.jit.lua"
}

big_fib() {
  echo 'fib(34); fib(n) = n < 2 ? n : fib(n - 1) + fib(n - 2);' >"$work/fib34.zfet"
  cat >"$work/fib34.lua" <<'LUA'
local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
print(fib(34))
LUA
  cp "$work/fib34.lua" "$work/fib34.jit.lua"
}

# Two parameters, halved by //: 8 M calls.
big_halve() {
  echo 's(1, 4000000); s(a, b) = a == b ? a mod 7 : s(a, (a + b) // 2) + s((a + b) // 2 + 1, b);' >"$work/halve.zfet"
  cat >"$work/halve.lua" <<'LUA'
local function s(a, b)
  if a == b then return a % 7 end
  return s(a, (a + b) // 2) + s((a + b) // 2 + 1, b)
end
print(s(1, 4000000))
LUA
  jit_of halve
}

# 4 M floats by vectors of 100000, the sums of the 40 vectors added in a
# halving tree, which the Lua programs follow.
big_floats() {
  cat >"$work/floats.zfet" <<'ZFET'
g(0, 39);
g(lo, hi) = lo == hi ? f(vector(lo * 50000 + 0.5, 0.5, 100000)) : g(lo, (lo + hi) // 2) + g((lo + hi) // 2 + 1, hi);
f(v) = sum(sin(v) .* sqrt(v));
ZFET
  cat >"$work/floats.lua" <<'LUA'
local sin, sqrt = math.sin, math.sqrt
local function f(v)
  local s = 0
  for i = 1, #v do s = s + sin(v[i]) * sqrt(v[i]) end
  return s
end
local function g(lo, hi)
  if lo == hi then
    local v = {}
    for i = 1, 100000 do v[i] = lo * 50000 + 0.5 + (i - 1) * 0.5 end
    return f(v)
  end
  local m = (lo + hi) // 2
  return g(lo, m) + g(m + 1, hi)
end
print(string.format("%.6f", g(0, 39)))
LUA
  sed 's#(lo + hi) // 2#math.floor((lo + hi) / 2)#' "$work/floats.lua" >"$work/floats.jit.lua"
}

# The product of a 250 by 250 float matrix with itself, summed.
big_matrix() {
  echo 'sum(M * M); M = v * v^T; v = vector(0.25, 0.25, 250);' >"$work/matrix.zfet"
  cat >"$work/matrix.lua" <<'LUA'
local n, v, M = 250, {}, {}
for i = 1, n do v[i] = i * 0.25 end
for i = 1, n do local r = {}; for j = 1, n do r[j] = v[i] * v[j] end; M[i] = r end
local s = 0.0
for i = 1, n do
  local mi, r = M[i], {}
  for j = 1, n do
    local x = 0
    for k = 1, n do x = x + mi[k] * M[k][j] end
    r[j] = x
  end
  for j = 1, n do s = s + r[j] end
end
print(string.format("%.6f", s))
LUA
  cp "$work/matrix.lua" "$work/matrix.jit.lua"
}

# 3.5 M characters joined by a halving recursion.
big_join() {
  echo 'strlen(j(1, 3500000)); j(a, b) = a == b ? tostr(10, a mod 10) : j(a, (a + b) // 2) + j((a + b) // 2 + 1, b);' >"$work/join.zfet"
  cat >"$work/join.lua" <<'LUA'
local function j(a, b)
  if a == b then return tostring(a % 10) end
  return j(a, (a + b) // 2) .. j((a + b) // 2 + 1, b)
end
print(#j(1, 3500000))
LUA
  jit_of join
}

# 2.4 M member calls on a path string: a public function of an inner
# container, which calls a private helper and reads a value of a sibling
# container.
big_members() {
  cat >"$work/members.zfet" <<'ZFET'
m(1, 2400000);
m(a, b) = a == b ? ".|shapes".area(a mod 5) : m(a, (a + b) // 2) + m((a + b) // 2 + 1, b);
\zfet{
  0;
  name = "shapes";
  public area(r) = sq(r) * 3 + "..|sizes".unit;
  private sq(x) = x * x;
}
\zfet{
  0;
  name = "sizes";
  public unit = 1;
}
ZFET
  cat >"$work/members.lua" <<'LUA'
local sizes = { unit = 1 }
local shapes = {}
local function sq(x) return x * x end
function shapes.area(r) return sq(r) * 3 + sizes.unit end
local function m(a, b)
  if a == b then return shapes.area(a % 5) end
  return m(a, (a + b) // 2) + m((a + b) // 2 + 1, b)
end
print(m(1, 2400000))
LUA
  jit_of members
}

# 2.5 M call(g, x): 2.3 M on a function value passed down as a parameter,
# and call's map over two vectors of 100000.
big_callfn() {
  cat >"$work/callfn.zfet" <<'ZFET'
c(sq, 1, 2300000) + sum(call(sq, vector(1, 1, 100000))) + sum(call(twice, vector(1, 1, 100000)));
c(g, a, b) = a == b ? call(g, a mod 9) : c(g, a, (a + b) // 2) + c(g, (a + b) // 2 + 1, b);
public sq(x) = x * x;
public twice(x) = 2 * x;
ZFET
  cat >"$work/callfn.lua" <<'LUA'
local function sq(x) return x * x end
local function twice(x) return 2 * x end
local function c(g, a, b)
  if a == b then return g(a % 9) end
  return c(g, a, (a + b) // 2) + c(g, (a + b) // 2 + 1, b)
end
local function map(g, v) local r = {} for i = 1, #v do r[i] = g(v[i]) end return r end
local function sum(v) local s = 0 for i = 1, #v do s = s + v[i] end return s end
local v = {}
for i = 1, 100000 do v[i] = i end
print(string.format("%d", c(sq, 1, 2300000) + sum(map(sq, v)) + sum(map(twice, v))))
LUA
  jit_of callfn
}

# 32000 chained definitions (the recursion question at depth 10000 is
# answered by --yes).
big_defs() {
  definitions 32000 defs32000
  cp "$work/defs32000.lua" "$work/defs32000.jit.lua"
}

big=(fib34 halve floats matrix join members callfn defs32000)
big_fib
big_halve
big_floats
big_matrix
big_join
big_members
big_callfn
big_defs

echo
if ! want big; then
  :
elif [ -z "$lua" ] || [ -z "$luajit" ]; then
  echo "lua5.4 or luajit is not installed (scripts/setup.sh bench installs them): no workloads at real size."
else
  echo "== Workloads at real size, median of $big_runs rounds (ms), the three commands taking turns"
  printf '%-10s %10s %10s %12s %10s %12s\n' workload zfet lua5.4 'luajit -joff' zfet/lua zfet/luajit
  for name in "${big[@]}"; do
    z_out=$("$zfet" --yes "$work/$name.zfet" 2>&1 | head -1)
    l_out=$("$lua" "$work/$name.lua" 2>&1 | head -1)
    j_out=$("$luajit" -joff "$work/$name.jit.lua" 2>&1 | head -1)
    if [ "$z_out" != "$l_out" ] || [ "$z_out" != "$j_out" ]; then
      printf '%-10s the answers differ: zfet %s, lua5.4 %s, luajit %s\n' "$name" "$z_out" "$l_out" "$j_out"
      continue
    fi
    mapfile -t t < <(runs=$big_runs warmup=1 medians "$zfet --yes $work/$name.zfet" \
      "$lua $work/$name.lua" "$luajit -joff $work/$name.jit.lua")
    printf '%-10s %10s %10s %12s %10s %12s\n' "$name" "${t[0]}" "${t[1]}" "${t[2]}" \
      "$(ratio "${t[0]}" "${t[1]}")" "$(ratio "${t[0]}" "${t[2]}")"
  done
fi

if want calc && [ -x "$build/window/zfet-calc-start-bench" ]; then
  echo
  scripts/bench_calc.sh "$build"
fi
# Esc to the stop of a long evaluation in the window (offscreen, no display
# needed), and the longest the window went without answering meanwhile.
if [ -x "$build/window/zfet-calc-stop-bench" ]; then
  echo
  "$build/window/zfet-calc-stop-bench" 2>/dev/null
fi
# The plot's dock with four series while the clock ticks every 10 ms
# (offscreen): the ticks kept against those asked for, with the plot off and
# on, and a tick's and a drawing's cost.
if [ -x "$build/window/zfet-calc-plot-bench" ]; then
  echo
  "$build/window/zfet-calc-plot-bench" 2>/dev/null
fi
# Highlighting in the window's editor: a 10,000-line document opened with
# it on and off, and one keystroke in it (offscreen).
if [ -x "$build/window/zfet-calc-editor-bench" ]; then
  echo
  "$build/window/zfet-calc-editor-bench" 2>/dev/null || echo "The editor's highlighting missed a goal (above)."
fi
