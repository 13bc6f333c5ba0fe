#!/usr/bin/env bash
# run.cmd under Wine, as a Windows user runs it from a copy of the sources
# with the built twinflux.exe: out\ then holds the exact table and the
# scripts, and a stand-in wgnuplot on PATH records each call with the folder
# it ran in; run.cmd ends with the second call's status.
#   tests/windows_run_cmd.sh path/to/twinflux.exe
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
exe=$(realpath "$1")
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

mkdir -p "$tree/plots" "$tree/build-windows" "$tree/bin"
cp "$here/run.cmd" "$tree/"
cp "$here/plots/setting.plt" "$here/plots/setting2.plt" "$tree/plots/"
cp "$exe" "$tree/build-windows/twinflux.exe"
printf '@echo %%CD%% %%0 %%*>> "%%~dp0calls.txt"\r\n@exit /b 3\r\n' > "$tree/bin/wgnuplot.bat"

export WINEPREFIX="$tree/.wine" WINEDEBUG=-all
# A fresh prefix is set up by its first command, whose own status is no news.
wine cmd /c exit 0 </dev/null >/dev/null 2>&1 || true
status=0
(cd "$tree" && WINEPATH='Z:'"${tree//\//\\}"'\bin' \
    wine cmd /c run.cmd </dev/null >"$tree/stdout.txt" 2>"$tree/stderr.txt") || status=$?

fail() {
    echo "run.cmd: $1" >&2
    echo "status $status; stdout:" >&2
    cat -A "$tree/stdout.txt" >&2
    echo "stderr:" >&2
    cat "$tree/stderr.txt" >&2
    [ ! -f "$tree/bin/calls.txt" ] || { echo "calls:" >&2; cat -A "$tree/bin/calls.txt" >&2; }
    exit 1
}
[ "$status" = 3 ] || fail "exit status $status, not the second call's 3"
# The digest as the build gives it, in sha256sum's check format.
(cd "$tree/out" && sha256sum --check --quiet "$(dirname "$exe")/Twinflux.dat.sha256") ||
    fail "out\\Twinflux.dat is not the exact table"
cmp -s "$tree/out/setting.plt" "$here/plots/setting.plt" && cmp -s "$tree/out/setting2.plt" "$here/plots/setting2.plt" ||
    fail "out\\ lacks the scripts"
out='Z:'"${tree//\//\\}"'\out'
printf '%s wgnuplot -persist setting.plt\r\n%s wgnuplot -persist setting2.plt\r\n' "$out" "$out" > "$tree/expected.txt"
# Wine may spell the folder in either case.
cmp -s <(tr '[:upper:]' '[:lower:]' < "$tree/bin/calls.txt") <(tr '[:upper:]' '[:lower:]' < "$tree/expected.txt") ||
    fail "the calls are not both scripts, in order, in out\\"
grep -q 'out\\ holds Twinflux.dat' "$tree/stdout.txt" || fail "no closing line"
echo "run.cmd: out\\ holds the exact table and the scripts; wgnuplot ran on both there, in order; status 3 passed on"
