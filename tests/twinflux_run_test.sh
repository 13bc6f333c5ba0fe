#!/usr/bin/env bash
# twinflux-run as `cmake --install` lays it out, with a stand-in gnuplot on
# PATH that records each call with the folder it ran in and what that folder
# held: it runs the program in the folder given (or the current one), with
# both scripts copied there from share/twinflux, found also through a link to
# the command; it passes the program's status on, and a folder it cannot
# make or write it names in one line, writing nothing.
#   tests/twinflux_run_test.sh <build folder> <the table's SHA-256>
set -euo pipefail
build=$(cd "$1" && pwd)
table_sha=$2
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
prefix="$top/an installed tree"
cmake --install "$build" --prefix "$prefix" >/dev/null
share=$prefix/share/twinflux

mkdir "$top/bin"
printf '#!/bin/sh\nprintf "%%s %%s %%s\\n" "$*" "$(pwd)" "$(ls | tr "\\n" " ")" >>"%s/calls"\nexit "${GNUPLOT_STATUS:-0}"\n' "$top" >"$top/bin/gnuplot"
chmod +x "$top/bin/gnuplot"
ln -s "$prefix/bin/twinflux-run" "$top/bin/linked-run"

failures=0
fail() { echo "FAILED: $case: $*"; failures=$((failures + 1)); }
sha_of() { if [ -f "$1" ]; then sha256sum <"$1" | cut -c1-64; else echo missing; fi; }

# case NAME FOLDER-ARG WANT-STATUS [gnuplot's status] [command]: twinflux-run FOLDER-ARG (none when
# FOLDER-ARG is -) from $top/cwd-NAME.
run_case() {
    case=$1
    local arg=$2 want=$3 gnuplot_status=${4:-0} command=${5:-$prefix/bin/twinflux-run} status=0
    local cwd="$top/cwd $case"
    mkdir -p "$cwd"
    rm -f "$top/calls"
    local args=()
    [ "$arg" = - ] || args=("$arg")
    (cd "$cwd" && PATH=$top/bin:$PATH GNUPLOT_STATUS=$gnuplot_status "$command" "${args[@]}" >"$top/out" 2>"$top/err") || status=$?
    [ "$status" = "$want" ] || fail "status $status, want $want; stderr: $(cat "$top/err")"
}

# The folder the run was in: the table, both scripts beside it when gnuplot ran, the calls in order.
ran_in() {
    local folder=$1 real
    real=$(cd "$folder" && pwd -P)
    [ "$(sha_of "$folder/Twinflux.dat")" = "$table_sha" ] || fail "$folder: not the exact table"
    cmp -s "$folder/setting.plt" "$share/setting.plt" && cmp -s "$folder/setting2.plt" "$share/setting2.plt" ||
        fail "$folder: the scripts are not the installed ones"
    printf '%s\n' "-persist setting.plt $real Twinflux.dat setting.plt setting2.plt " \
        "-persist setting2.plt $real Twinflux.dat setting.plt setting2.plt " >"$top/want-calls"
    cmp -s "$top/calls" "$top/want-calls" || fail "the calls: $(cat "$top/calls")"
}

# Given a folder with spaces, made when missing, from elsewhere: nothing left in the current folder.
run_case folder-with-spaces "$top/a new folder/with spaces" 0
ran_in "$top/a new folder/with spaces"
grep -qx "twinflux-run: $top/a new folder/with spaces holds Twinflux.dat, attractor.png, parting.png and the animation parting.gif" "$top/out" ||
    fail "stdout: $(cat "$top/out")"
[ -z "$(ls -A "$top/cwd $case")" ] || fail "wrote in the current folder"
# None given: the current folder. Through a link to the command, from a relative folder.
run_case current-folder - 0
ran_in "$top/cwd current-folder"
run_case through-a-link "relative one" 0 0 "$top/bin/linked-run"
ran_in "$top/cwd through-a-link/relative one"
# gnuplot's status is the run's, with no closing line.
run_case status-passed-on "$top/three" 3 3
ran_in "$top/three"
[ ! -s "$top/out" ] || fail "a closing line after a failed run: $(cat "$top/out")"
# Folders it cannot make or write: one line, a status of 1, nothing written.
printf 'x' >"$top/a file"
for bad in "a file:cannot make the folder $top/a file" "a file/below:cannot make the folder $top/a file/below" \
           "/sys/kernel:cannot write in the folder /sys/kernel"; do
    folder=${bad%%:*}
    case $folder in /*) ;; *) folder=$top/$folder ;; esac
    run_case "cannot-write-${bad%%:*}" "$folder" 1
    [ "$(cat "$top/err")" = "twinflux-run: ${bad#*:}" ] || fail "stderr: $(cat "$top/err")"
    [ ! -s "$top/out" ] && [ ! -e "$top/calls" ] || fail "it ran on"
    [ -z "$(ls -A "$top/cwd $case")" ] || fail "wrote in the current folder"
done
[ "$(cat "$top/a file")" = x ] || fail "the file in its way changed"
# Two folders: a usage line.
case=two-folders
(cd "$top" && "$prefix/bin/twinflux-run" a b >/dev/null 2>"$top/err") && fail "status 0" || [ $? = 2 ] || fail "status not 2"
grep -q '^twinflux-run: one folder at most; usage: twinflux-run \[FOLDER\]$' "$top/err" || fail "stderr: $(cat "$top/err")"
[ ! -e "$top/a" ] || fail "made a folder"

if [ "$failures" != 0 ]; then
    exit 1
fi
echo "twinflux-run: every case as expected"
