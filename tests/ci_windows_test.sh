#!/usr/bin/env bash
# CI's Windows step (windows_run in .ci/steps.sh). A warning that only the
# MinGW-w64 build meets fails it, from a copy of the sources that has one
# (the real cross compiler). And under a stand-in cmake and wine, whose
# program writes a given table, records given plot calls and ends with a
# given status, it passes only on the exact table, both calls in order and
# the second call's status, 3, as the program's; whatever its end, also
# when it is ended, it leaves no run folder (Wine's prefix) in TMPDIR and
# stops that prefix's wineserver.
#   tests/ci_windows_test.sh <repository>
set -uo pipefail
repo=$(cd "$1" && pwd)
command -v x86_64-w64-mingw32-g++ >/dev/null || { echo "skipped: no MinGW-w64 (apt-get install g++-mingw-w64-x86-64)"; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAILED: $1"
    sed 's/^/    /' "$2"
    failures=$((failures + 1))
}

# windows_run in folder $1, PATH $2, as CI's step runs it (under timeout,
# here of $3 seconds, 600 unless given); its output in $1.out, its status echoed.
windows_run_in() {
    local status=0
    (
        cd "$1" || exit 99
        PATH=$2
        export compile_jobs=2 TMPDIR=$scratch/tmp
        mkdir -p "$TMPDIR"
        . "$repo/.ci/steps.sh"
        export -f windows_run toolchain
        timeout -k 10 "${3:-600}" bash -c windows_run
    ) >"$1.out" 2>&1 </dev/null || status=$?
    echo "$status"
}

# A Windows-only warning: an unused variable where only _WIN32 compiles.
tree=$scratch/tree
mkdir "$tree"
# The sources as git lists them, or, in a tree without git (the source
# archive), all of it but the builds.
if git -C "$repo" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$repo" && git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' f; do [ ! -e "$f" ] || printf '%s\0' "$f"; done |
        xargs -0 cp -P --parents -t "$tree")
else
    tar -C "$repo" --exclude='./build*' --exclude=./node_modules --exclude=./dist -cf - . | tar -C "$tree" -xf -
fi
printf '\n#if defined(_WIN32)\nstatic int windows_only_unused;\n#endif\n' >>"$tree/src/plot.cpp"
# Should it build, its program is not run: a wine that only says so.
mkdir "$scratch/no-wine"
printf '#!/bin/sh\necho "the program was built and would run" >&2\nexit 1\n' >"$scratch/no-wine/wine"
chmod +x "$scratch/no-wine/wine"
status=$(windows_run_in "$tree" "$scratch/no-wine:$PATH")
if [ "$status" = 0 ] || ! grep -qE "error: .*windows_only_unused" "$tree.out"; then
    fail "a Windows-only warning: status $status, not an error about it" "$tree.out"
else
    echo "ok: a Windows-only warning fails the Windows step"
fi

# The stand-ins. cmake: the build folder with a program and the digest of
# the table "exact" as its own. wine: the program, as the case file says.
bin=$scratch/bin
mkdir "$bin"
cat >"$bin/cmake" <<'EOF'
#!/bin/sh
while [ $# -gt 0 ]; do
    case $1 in -B) mkdir -p "$2" && : >"$2/twinflux.exe" &&
        printf 'exact\r\n' | sha256sum | sed 's/ .*/  Twinflux.dat/' >"$2/Twinflux.dat.sha256" ;; esac
    shift
done
EOF
cat >"$bin/wine" <<EOF
#!/bin/sh
. "$scratch/case"
# As Debian's Wine, its server's folder under TMPDIR.
mkdir -p "\$TMPDIR/wine-standin" && : >"\$TMPDIR/wine-standin/lock"
[ -z "\$hang" ] || exec sleep 60
[ "\$table" = none ] || printf '%s\r\n' "\$table" >Twinflux.dat
for script in \$calls; do printf 'wgnuplot -persist %s \r\n' "\$script" >>calls.txt; done
exit "\$status"
EOF
# wineserver: each call's TMPDIR, prefix and arguments.
printf '#!/bin/sh\necho "$TMPDIR $WINEPREFIX $*" >>"%s/wineserver-calls"\n' "$scratch" >"$bin/wineserver"
chmod +x "$bin/cmake" "$bin/wine" "$bin/wineserver"

# case NAME WANT TABLE CALLS STATUS [SAYS [HANG]]: windows_run must pass
# (WANT 0) or fail, saying a line that matches SAYS; with HANG its program
# runs on until CI's timeout ends the step. The case file, as the stand-in
# sources it, must give back the table and the calls as given.
case_of() {
    local name=$1 want=$2 says=${6:-} got left
    printf "table='%s'\ncalls='%s'\nstatus=%s\nhang=%s\n" "$3" "$4" "$5" "${7:-}" >"$scratch/case"
    if ! (. "$scratch/case" && [ "$table" = "$3" ] && [ "$calls" = "$4" ]) >"$scratch/$name.case" 2>&1; then
        cat "$scratch/case" >>"$scratch/$name.case"
        fail "$name: the case file does not give back what it was given" "$scratch/$name.case"
        return
    fi
    mkdir "$scratch/$name"
    rm -f "$scratch/wineserver-calls"
    got=$(windows_run_in "$scratch/$name" "$bin:$PATH" "${7:+3}")
    # Ended, the step's shell goes at once and its body's traps a moment later.
    for _ in $(seq 600); do
        left=$(ls -A "$scratch/tmp")
        [ -n "$left" ] || break
        sleep 0.1
    done
    if { [ "$want" = 0 ] && [ "$got" != 0 ]; } || { [ "$want" != 0 ] && [ "$got" = 0 ]; }; then
        fail "$name: status $got" "$scratch/$name.out"
    elif [ -n "$says" ] && ! grep -qE "$says" "$scratch/$name.out"; then
        fail "$name: status $got, but not saying /$says/" "$scratch/$name.out"
    elif [ -n "$left" ]; then
        fail "$name: it left $left in TMPDIR" "$scratch/$name.out"
    elif ! grep -qxE "($scratch/tmp/tmp\.[A-Za-z0-9]*) \1/\.wine -k" "$scratch/wineserver-calls" 2>/dev/null; then
        fail "$name: the prefix's wineserver was not stopped ($(cat "$scratch/wineserver-calls" 2>/dev/null))" "$scratch/$name.out"
    else
        echo "ok: $name"
    fi
}
both="setting.plt setting2.plt"
calls_wrong="^windows: exit status"
case_of passes 0 exact "$both" 3
case_of exits-0 1 exact "$both" 0 "$calls_wrong"
case_of exits-with-another-status 1 exact "$both" 1 "$calls_wrong"
case_of one-plot-call 1 exact setting.plt 3 "$calls_wrong"
case_of calls-reversed 1 exact "setting2.plt setting.plt" 3 "$calls_wrong"
# A whole table, of other bytes; and none at all.
case_of another-table 1 "not the table" "$both" 3 "^Twinflux.dat: FAILED$"
case_of no-table 1 none "$both" 3 "^Twinflux.dat: FAILED open or read$"
case_of ended-by-the-timeout 1 exact "$both" 3 "" hang

[ "$failures" = 0 ] && echo "the Windows step: fails on a Windows-only warning and on every wrong run; leaves no prefix nor its wineserver"
[ "$failures" = 0 ]
