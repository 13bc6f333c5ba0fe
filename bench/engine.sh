#!/usr/bin/env bash
# What the engine costs: the benchmark's times (the fastest of PASSES passes
# of REPS repetitions, and each pass's median) and, with callgrind, a whole
# run's instructions and mispredicted branches on the x87 and the software
# path, and the integration's share of them.
#   [PASSES=3] [REPS=20] bench/engine.sh [--record[=FILE]] [build folder]    (default: build-bench)
# The folder is a build with -DTWINFLUX_BENCH=ON and its tests (for the
# software path's program). --record writes the figures, with the machine,
# the build and the load, to docs/engine-cost.txt (the figures docs/speed.md
# cites, which a test holds it to) or to FILE. Times are noisy; the counts
# repeat, and a test counts them again for today's code.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
record=
case ${1:-} in
    --record) record=$here/docs/engine-cost.txt; shift ;;
    --record=*) record=$(realpath -m "${1#--record=}"); shift ;;
esac
build=$(realpath "${1:-$here/build-bench}")
passes=${PASSES:-3}
reps=${REPS:-20}
bench=$build/bench/twinflux_bench
program=$build/twinflux
soft=$build/tests/twinflux_soft
for f in "$bench" "$program" "$soft" "$build/tests/build-kind.txt"; do
    [ -e "$f" ] || { echo "engine.sh: $f is missing: build $build with -DTWINFLUX_BENCH=ON and its tests" >&2; exit 1; }
done
command -v valgrind >/dev/null 2>&1 || { echo "engine.sh: valgrind is not installed (Debian: valgrind)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

load_before=$(uptime)
for pass in $(seq "$passes"); do
    echo "pass $pass of $passes: $bench --benchmark_repetitions=$reps" >&2
    "$bench" --benchmark_repetitions="$reps" --benchmark_out="$work/pass$pass.csv" --benchmark_out_format=csv \
        >"$work/pass$pass.log" 2>&1
done

# Each benchmark's fastest repetition over all passes (ns an iteration, and
# its items a second), then each pass's median: "name fastest items median...".
awk -F, '
    FNR == 1 { ++pass }
    /^"/ {
        name = $1; gsub(/"/, "", name)
        if ($5 != "ns") { print "engine.sh: " name " is not in ns" > "/dev/stderr"; exit 1 }
        if (name ~ /_median$/) { sub(/_median$/, "", name); median[name] = median[name] " " $3; next }
        if (name ~ /_(mean|stddev|cv)$/) next
        if (!(name in fastest) || $3 + 0 < fastest[name] + 0) { fastest[name] = $3; items[name] = $7 }
        if (!(name in order)) { order[name] = ++n; names[n] = name }
    }
    END { for (i = 1; i <= n; ++i) printf "%s %s %s%s\n", names[i], fastest[names[i]], items[names[i]] == "" ? "-" : items[names[i]], median[names[i]] }
' "$work"/pass*.csv >"$work/times"
time_of() { awk -v n="$1" '$1 == n { print $2 }' "$work/times"; }
items_of() { awk -v n="$1" '$1 == n { print $3 }' "$work/times"; }
ratio() { awk -v a="$1" -v b="$2" -v f="${3:-%.1f}" 'BEGIN { printf f, a / b }'; }

# A whole run of a program in an empty folder, with a gnuplot that does
# nothing and a fixed environment (the loader's work depends on it), under
# callgrind with its branch predictor: "Ir Bc Bcm Bi Bim" (of the steps alone
# with "steps"), then the table's rows.
mkdir "$work/bin"
printf '#!/bin/sh\n' >"$work/bin/gnuplot"
chmod +x "$work/bin/gnuplot"
count() {
    local exe=$1 path=$2 only=() dir
    [ "${3:-}" != steps ] || only=("--toggle-collect=$path::rk4_step(*")
    dir=$(mktemp -d "$work/run.XXXXXX")
    (cd "$dir" && env -i PATH="$work/bin:/usr/bin:/bin" valgrind --tool=callgrind --branch-sim=yes "${only[@]}" \
        --callgrind-out-file="$dir/out" "$exe" >/dev/null 2>"$dir/log") || true
    awk '/^summary:/ { printf "%s %s %s %s %s", $2, $3 + 0, $4 + 0, $5 + 0, $6 + 0 }' "$dir/out"
    echo " $(wc -l <"$dir/Twinflux.dat")"
}
read -r x87_ir _ x87_bcm _ x87_bim rows < <(count "$program" x87)
read -r x87_step_ir _ x87_step_bcm _ x87_step_bim _ < <(count "$program" x87 steps)
read -r soft_ir _ soft_bcm _ soft_bim _ < <(count "$soft" soft)
read -r soft_step_ir _ soft_step_bcm _ soft_step_bim _ < <(count "$soft" soft steps)
load_after=$(uptime)
steps=$((2 * rows))

x87_ns=$(time_of BM_rk4_step/x87)
soft_ns=$(time_of BM_rk4_step/soft)
fields_a_second=$(items_of BM_format_field)
{
    echo "# bench/engine.sh --record: what the engine costs, measured with this build on this machine"
    echo "cpu: $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | sed -n 1p)"
    echo "cores: $(grep -c '^processor' /proc/cpuinfo)"
    echo "cores it could run on: $(nproc)"
    echo "system: Debian $(cat /etc/debian_version 2>/dev/null || echo '?'), $(uname -s -r -m)"
    echo "build: $(cat "$build/tests/build-kind.txt")"
    echo "compiler: $("$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")" --version | sed -n 1p)"
    echo "$(valgrind --version); $(sed -n 's/^Run on (\(.*\))$/benchmark run on \1/p' "$work/pass1.log")"
    echo "load before:$load_before"
    echo "load after:$load_after"
    echo "times: the fastest of $((passes * reps)) repetitions ($passes passes of --benchmark_repetitions=$reps), in ns an iteration; then each pass's median"
    awk '{ printf "  %-26s %12s  medians", $1, $2; for (i = 4; i <= NF; ++i) printf " %s", $i; printf "\n" }' "$work/times"
    echo "counts: callgrind --branch-sim=yes of a whole run (a gnuplot that does nothing), and of its steps alone (--toggle-collect=<path>::rk4_step)"
    echo "steps: $steps"
    echo "x87 run instructions: $x87_ir"
    echo "x87 run mispredicted branches: $((x87_bcm + x87_bim))"
    echo "x87 integration instructions: $x87_step_ir"
    echo "x87 integration mispredicted branches: $((x87_step_bcm + x87_step_bim))"
    echo "soft run instructions: $soft_ir"
    echo "soft run mispredicted branches: $((soft_bcm + soft_bim))"
    echo "soft integration instructions: $soft_step_ir"
    echo "soft integration mispredicted branches: $((soft_step_bcm + soft_step_bim))"
    echo "figures:"
    echo "x87 step ns: $x87_ns"
    echo "soft step ns: $soft_ns"
    echo "soft/x87 step time: $(ratio "$soft_ns" "$x87_ns")"
    echo "x87 step instructions: $(ratio "$x87_step_ir" "$steps")"
    echo "soft step instructions: $(ratio "$soft_step_ir" "$steps")"
    echo "soft/x87 step instructions: $(ratio "$soft_step_ir" "$x87_step_ir")"
    echo "x87 step mispredicted branches: $(ratio "$((x87_step_bcm + x87_step_bim))" "$steps" %.2f)"
    echo "soft step mispredicted branches: $(ratio "$((soft_step_bcm + soft_step_bim))" "$steps" %.2f)"
    echo "format_field field ns: $(ratio 1e9 "$fields_a_second" %.2f)"
    echo "whole table in memory ms: $(ratio "$(time_of BM_whole_table_in_memory)" 1e6 %.3f)"
    echo "snprintf/format_field time: $(ratio "$(time_of BM_snprintf)" "$(time_of BM_format_field)")"
    echo "to_chars/format_field time: $(ratio "$(time_of BM_to_chars)" "$(time_of BM_format_field)")"
} >"$work/record"
cat "$work/record"
if [ -n "$record" ]; then
    cp "$work/record" "$record"
    echo "written: $record" >&2
fi
