#!/usr/bin/env bash
# What the pictures cost beside the program: wall times (the median of RUNS
# runs) of the program alone, each script, the animation and a whole
# headless run with the real gnuplot; then the instructions of every process
# of a whole run, counted by callgrind with --trace-children=yes.
#   [RUNS=5] [PLOTS=plots] bench/pictures.sh [--record[=FILE]] [path/to/twinflux]    (default: build/twinflux)
# Needs gnuplot and, for the counts, valgrind. Wall times are noisy; the
# counts repeat to a few parts in a thousand. --record also writes the
# counts, the animation's bytes and frames and the scripts' SHA-256 (which a
# test compares with the shipped scripts') to docs/pictures-cost.txt, the
# figures docs/speed.md cites, or to FILE.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
record=
case ${1:-} in
    --record) record=$here/docs/pictures-cost.txt; shift ;;
    --record=*) record=$(realpath -m "${1#--record=}"); shift ;;
esac
program=$(realpath "${1:-$here/build/twinflux}")
runs=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

plots=${PLOTS:-$here/plots}  # another folder of scripts, to compare
cp "$plots/setting.plt" "$plots/setting2.plt" "$work/"
mkdir "$work/standin"
printf '#!/bin/sh\n' > "$work/standin/gnuplot"
chmod +x "$work/standin/gnuplot"
cd "$work"
# Headless, as a server or CI meets it.
unset DISPLAY WAYLAND_DISPLAY

# The median wall time, in seconds, of running "$@" $runs times.
median() {
    local times=() start end
    for _ in $(seq "$runs"); do
        start=$(date +%s%N)
        "$@" >/dev/null 2>&1
        end=$(date +%s%N)
        times+=("$(( (end - start) / 1000000 ))")
    done
    printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%.3f", t[int((NR + 1) / 2)] / 1000 }'
}

# The program writes the table the scripts read.
PATH="$work/standin:$PATH" "$program"
# What a whole headless run leaves, for the record.
mkdir whole
(cd whole && cp ../setting.plt ../setting2.plt . && "$program" >/dev/null 2>&1)
gif_bytes=$(wc -c <whole/parting.gif)
gif_frames=$(gifsicle --info whole/parting.gif 2>/dev/null | sed -n 's/^\* .* \([0-9]*\) images$/\1/p')

echo "wall time, median of $runs runs (s):"
printf '  %-42s %s\n' "program alone (a gnuplot that does nothing)" \
    "$(PATH="$work/standin:$PATH" median "$program")"
printf '  %-42s %s\n' "gnuplot setting.plt" "$(median gnuplot setting.plt)"
printf '  %-42s %s\n' "gnuplot setting2.plt (with the animation)" "$(median gnuplot setting2.plt)"
printf '  %-42s %s\n' "the animation alone" "$(median gnuplot -e animation=1 setting2.plt)"
printf '  %-42s %s\n' "whole headless run" "$(median "$program")"

if ! command -v valgrind >/dev/null 2>&1; then
    echo "valgrind is not installed: no instruction counts"
    exit 0
fi
# valgrind computes x87 arithmetic with doubles, so this run's table is not
# the exact one; what the pictures cost hardly depends on it.
mkdir counts
valgrind --tool=callgrind --trace-children=yes --callgrind-out-file="$work/counts/%p" \
    "$program" >/dev/null 2>counts.log || true
echo "instructions, whole headless run, by process (callgrind --trace-children=yes):"
# Each process's count and command; the temporary files' names made alike.
for f in counts/*; do
    # "cmd:" names the process; "totals:" (or "summary:") holds its count.
    awk '/^cmd:/ { sub(/^cmd: */, ""); cmd = $0 } /^(totals|summary):/ { n = $2 }
         END { printf "%s\t%s\n", n, cmd }' "$f"
done | sed -e 's/parting\.gif\.[0-9]*\.part/parting.gif.<pid>.part/g' -e 's#/tmp/tmp\.[A-Za-z0-9]*#/tmp/tmp.X#g' \
    -e "s#$program#twinflux#g" | sort -t "$(printf '\t')" -k1,1nr | awk -F '\t' '
    function grouped(n,   s, out) { s = sprintf("%.0f", n); out = ""
        while (length(s) > 3) { out = "," substr(s, length(s) - 2) out; s = substr(s, 1, length(s) - 3) }
        return s out }
    { total += $1; cmd = $2; if (length(cmd) > 72) cmd = substr(cmd, 1, 69) "..."
      printf "  %15s  %s\n", grouped($1), cmd }
    END { printf "  %15s  all %d processes\n", grouped(total), NR }' >counts.txt
cat counts.txt
if [ -n "$record" ]; then
    {
        echo "# bench/pictures.sh --record: a whole headless run of these scripts"
        (cd "$work" && sha256sum setting.plt setting2.plt)
        echo "$(gnuplot --version); $(gifsicle --version 2>/dev/null | sed -n 1p)"
        echo "parting.gif: $gif_bytes bytes, $gif_frames frames"
        cat counts.txt
    } >"$record"
    echo "written: $record"
fi
