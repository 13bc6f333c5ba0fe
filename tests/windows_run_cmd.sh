#!/usr/bin/env bash
# run.cmd under Wine, as a Windows user runs it from a copy of the sources
# with the built twinflux.exe: out\ then holds the exact table and the
# scripts, and a stand-in wgnuplot on PATH records each call with the folder
# it ran in; run.cmd ends with the second call's status. Once in a plain
# folder, then in folders whose names hold "%" or cmd's other special
# characters, which must stay as they are; and with the program beside
# run.cmd or in build\, where an older build's twinflux.exe in the folders
# run.cmd looks in later must not win.
#   tests/windows_run_cmd.sh path/to/twinflux.exe
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
exe=$(realpath "$1")
top=$(mktemp -d)
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$top"' EXIT

export WINEPREFIX="$top/.wine" WINEDEBUG=-all
# A fresh prefix is set up by its first command, whose own status is no news.
wine cmd /c exit 0 </dev/null >/dev/null 2>&1 || true

# An older build, as a stand-in: it says so and writes no table.
printf '#include <stdio.h>\nint main(void) { fputs("a stale twinflux.exe ran\\n", stderr); return 9; }\n' >"$top/stale.c"
x86_64-w64-mingw32-gcc -o "$top/stale.exe" "$top/stale.c"

# run.cmd in the folder $top/$2, the stand-in in $top/bin-$1, the program in
# the folder $3 (. for beside run.cmd; build-windows unless given), stale
# builds in the folders after it.
check_in() {
    local name=$2 tree=$top/$2 bin=$top/bin-$1 where=${3:-build-windows} status=0
    shift 3 || shift $#
    mkdir -p "$tree/plots" "$tree/$where" "$bin"
    cp "$here/run.cmd" "$tree/"
    cp "$here/plots/setting.plt" "$here/plots/setting2.plt" "$tree/plots/"
    cp "$exe" "$tree/$where/twinflux.exe"
    for stale in "$@"; do
        mkdir -p "$tree/$stale"
        cp "$top/stale.exe" "$tree/$stale/twinflux.exe"
    done
    # The folder from a for variable, which Wine's cmd leaves as it is (%CD% it expands again).
    printf '@for %%%%d in (.) do @echo %%%%~fd %%0 %%*>> "%%~dp0calls.txt"\r\n@exit /b 3\r\n' > "$bin/wgnuplot.bat"
    (cd "$tree" && WINEPATH='Z:'"${bin//\//\\}" \
        wine cmd /c run.cmd </dev/null >"$bin/stdout.txt" 2>"$bin/stderr.txt") || status=$?

    fail() {
        echo "run.cmd in $tree: $1" >&2
        echo "status $status; stdout:" >&2
        cat -A "$bin/stdout.txt" >&2
        echo "stderr:" >&2
        cat "$bin/stderr.txt" >&2
        [ ! -f "$bin/calls.txt" ] || { echo "calls:" >&2; cat -A "$bin/calls.txt" >&2; }
        exit 1
    }
    [ "$status" = 3 ] || fail "exit status $status, not the second call's 3"
    # The digest as the build gives it, in sha256sum's check format.
    (cd "$tree/out" && sha256sum --check --quiet "$(dirname "$exe")/Twinflux.dat.sha256") ||
        fail "out\\Twinflux.dat is not the exact table"
    cmp -s "$tree/out/setting.plt" "$here/plots/setting.plt" && cmp -s "$tree/out/setting2.plt" "$here/plots/setting2.plt" ||
        fail "out\\ lacks the scripts"
    local out='Z:'"${tree//\//\\}"'\out'
    printf '%s wgnuplot -persist setting.plt\r\n%s wgnuplot -persist setting2.plt\r\n' "$out" "$out" > "$bin/expected.txt"
    # Wine may spell the folder in either case.
    cmp -s <(tr '[:upper:]' '[:lower:]' < "$bin/calls.txt") <(tr '[:upper:]' '[:lower:]' < "$bin/expected.txt") ||
        fail "the calls are not both scripts, in order, in out\\"
    grep -q 'out\\ holds Twinflux.dat' "$bin/stdout.txt" || fail "no closing line"
    grep -q 'stale' "$bin/stderr.txt" && fail "an older build ran"
    echo "run.cmd in $name (the program in $where${1:+, older builds in $*}): out\\ holds the exact table and the scripts; wgnuplot ran on both there, in order; status 3 passed on"
}

check_in 1 plain
check_in 2 '100%'
check_in 3 '50% %OS% off%'
check_in 4 'a b & c ^ d ! (e)'
check_in 5 beside . build-windows build
check_in 6 build-windows-first build-windows build
check_in 7 build-only build
