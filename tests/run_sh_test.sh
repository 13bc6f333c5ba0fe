#!/usr/bin/env bash
# run.sh as a user runs it, from a fresh copy of the sources: it builds the
# program alone, runs it in out/, which then holds the exact table and both scripts,
# and a stand-in gnuplot on PATH records each call with the folder it ran in
# and what that folder held then. Without gnuplot it installs Debian's
# gnuplot-nox as root (a stand-in apt-get here) and otherwise says what to
# install and builds nothing.
#   tests/run_sh_test.sh <sources> <the table's SHA-256>
set -euo pipefail
sources=$(cd "$1" && pwd)
table_sha=$2
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
tree=$top/twinflux
mkdir "$tree"

# The files a checkout holds: no build folders, no out/.
if git -C "$sources" rev-parse --git-dir >/dev/null 2>&1; then
    (cd "$sources" && git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' f; do [ ! -e "$f" ] || printf '%s\0' "$f"; done |
        xargs -0 cp -P --parents -t "$tree")
else
    (cd "$sources" && tar -c --exclude='./build*' --exclude=./out --exclude=./node_modules .) | tar -x -C "$tree"
fi
[ ! -e "$tree/build" ] && [ ! -e "$tree/out" ] || { echo "the copy holds build/ or out/" >&2; exit 1; }

# PATH without gnuplot: every other tool of the system's folders, linked.
tools=$top/tools
mkdir "$tools"
IFS=: read -r -a folders <<<"${PATH:-/usr/bin:/bin}"
for folder in "${folders[@]}"; do
    [ -d "$folder" ] || continue
    for f in "$folder"/*; do
        name=${f##*/}
        case $name in gnuplot*) continue ;; esac
        [ -e "$tools/$name" ] || ln -s "$f" "$tools/$name"
    done
done

sha_of() { if [ -f "$1" ]; then sha256sum <"$1" | cut -d' ' -f1; else echo missing; fi; }

# A stand-in gnuplot in $1: one line per call, "<folder>|<arguments>|<the
# script's digest> <the table's digest>", then the status that case asks for.
standin_gnuplot() {
    cat >"$1/gnuplot" <<'EOF'
#!/bin/sh
sha_of() { if [ -f "$1" ]; then sha256sum <"$1" | cut -d' ' -f1; else echo missing; fi; }
printf '%s|%s|%s %s\n' "$PWD" "$*" "$(sha_of "$2")" "$(sha_of Twinflux.dat)" >>"$(dirname "$0")/calls"
case $2 in setting2.plt) exit "$(cat "$(dirname "$0")/second-status" 2>/dev/null || echo 0)" ;; esac
EOF
    chmod +x "$1/gnuplot"
}

status=0
case_name=
fail() {
    echo "run.sh, $case_name: $1" >&2
    echo "status $status; stdout:" >&2
    cat "$top/stdout" >&2
    echo "stderr:" >&2
    cat "$top/stderr" >&2
    [ ! -f "$bin/calls" ] || { echo "calls:" >&2; cat "$bin/calls" >&2; }
    exit 1
}

# run_sh <name> <PATH> [VAR=value...]: run.sh from another folder, by its
# path, as "twinflux/run.sh" is typed; no display, so no window opens.
run_sh() {
    case_name=$1
    local path=$2
    shift 2
    status=0
    (cd "$top" && env -u DISPLAY -u WAYLAND_DISPLAY PATH="$path" "$@" ./twinflux/run.sh \
        </dev/null >"$top/stdout" 2>"$top/stderr") || status=$?
}

closing='run.sh: out/ holds Twinflux.dat, attractor.png, parting.png and the animation parting.gif'
script_sha=$(sha_of "$tree/plots/setting.plt")
script2_sha=$(sha_of "$tree/plots/setting2.plt")
expected_calls="$tree/out|-persist setting.plt|$script_sha $table_sha
$tree/out|-persist setting2.plt|$script2_sha $table_sha"

# With gnuplot: it builds into build/, and the program runs in out/.
bin=$top/bin-1
mkdir "$bin"
standin_gnuplot "$bin"
run_sh "with gnuplot" "$bin:$tools"
[ "$status" = 0 ] || fail "exit status $status"
[ "$(cat "$top/stdout")" = "$closing" ] || fail "not the closing line alone on stdout"
[ -x "$tree/build/twinflux" ] || fail "no build/twinflux"
# The program alone: the tests, their tools and shims are CI's, not the user's
# (the whole suite takes many times as long to build).
built=$(cd "$tree/build" && find . -name CMakeFiles -prune -o -type f -perm -u+x -print | sort)
[ "$built" = ./twinflux ] || fail "it built more than the program: ${built//$'\n'/ }"
[ "$(sha_of "$tree/out/Twinflux.dat")" = "$table_sha" ] || fail "out/Twinflux.dat is not the exact table"
cmp -s "$tree/out/setting.plt" "$tree/plots/setting.plt" && cmp -s "$tree/out/setting2.plt" "$tree/plots/setting2.plt" ||
    fail "out/ lacks the scripts"
[ "$(cat "$bin/calls")" = "$expected_calls" ] ||
    fail "the calls are not both scripts, in order, in out/, each there with the whole table"
[ ! -e "$tree/Twinflux.dat" ] || fail "a table beside run.sh"

# The second plot fails: its status is run.sh's, which claims nothing.
rm "$bin/calls"
echo 3 >"$bin/second-status"
run_sh "the second plot fails" "$bin:$tools"
[ "$status" = 3 ] || fail "exit status $status, not the second plot's 3"
[ ! -s "$top/stdout" ] || fail "words on stdout"
[ "$(cat "$bin/calls")" = "$expected_calls" ] || fail "the calls are not both scripts, in order, in out/"

# Without gnuplot and not root: it says what to install and builds nothing.
bin=$top/bin-2
mkdir "$bin"
printf '#!/bin/sh\necho "$*" >>"$(dirname "$0")/apt-get-calls"\n' >"$bin/apt-get"
printf '#!/bin/sh\n[ "$1" = -u ] && echo 1000 || exec /usr/bin/id "$@"\n' >"$bin/id"
chmod +x "$bin/apt-get" "$bin/id"
rm -rf "$tree/build" "$tree/out"
run_sh "without gnuplot, not root" "$bin:$tools"
[ "$status" = 1 ] || fail "exit status $status"
[ "$(cat "$top/stderr")" = "run.sh: gnuplot is missing; install it first: sudo apt-get install gnuplot-nox" ] ||
    fail "not the one line that says what to install"
[ ! -e "$bin/apt-get-calls" ] || fail "apt-get ran"
[ ! -e "$tree/build" ] && [ ! -e "$tree/out" ] || fail "it built or ran all the same"

# Without gnuplot, as root: apt-get installs it (here, the stand-in), then the run.
printf '#!/bin/sh\n[ "$1" = -u ] && echo 0 || exec /usr/bin/id "$@"\n' >"$bin/id"
printf '#!/bin/sh\necho "$*" >>"$(dirname "$0")/apt-get-calls"\ncase $* in *gnuplot-nox*) cp "$(dirname "$0")/../bin-1/gnuplot" "$(dirname "$0")/" ;; esac\n' >"$bin/apt-get"
run_sh "without gnuplot, as root" "$bin:$tools"
[ "$status" = 0 ] || fail "exit status $status"
[ "$(cat "$top/stderr")" = "run.sh: gnuplot is missing; installing Debian's gnuplot-nox" ] || fail "not the line that says so"
[ "$(cat "$bin/apt-get-calls")" = "update -qq
install -y -qq gnuplot-nox" ] || fail "apt-get was not asked for gnuplot-nox: $(cat "$bin/apt-get-calls")"
[ "$(cat "$bin/calls")" = "$expected_calls" ] || fail "the calls are not both scripts, in order, in out/"
[ "$(sha_of "$tree/out/Twinflux.dat")" = "$table_sha" ] || fail "out/Twinflux.dat is not the exact table"

# run_by <name> <PATH> <command...>: a command from $top, as run_sh runs run.sh.
run_by() {
    case_name=$1
    local path=$2
    shift 2
    status=0
    (cd "$top" && env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CACHE_HOME PATH="$path" HOME="$top/home" "$@" \
        </dev/null >"$top/stdout" 2>"$top/stderr") || status=$?
}
# calls_in <folder>: the calls both scripts make there, in order, each with the whole table.
calls_in() {
    printf '%s|-persist setting.plt|%s %s\n%s|-persist setting2.plt|%s %s' \
        "$1" "$script_sha" "$table_sha" "$1" "$script2_sha" "$table_sha"
}
mkdir "$top/home"
bin=$top/bin-1
echo 0 >"$bin/second-status"

# Through a link, as ~/bin/twinflux, and a link to that link.
mkdir "$top/links"
ln -s ../twinflux/run.sh "$top/links/twinflux"
ln -s twinflux "$top/links/tf"
rm -f "$bin/calls"
run_by "through a link to a link" "$bin:$tools" ./links/tf
[ "$status" = 0 ] || fail "exit status $status"
[ "$(cat "$top/stdout")" = "$closing" ] || fail "not the closing line alone on stdout"
[ "$(cat "$bin/calls")" = "$(calls_in "$tree/out")" ] || fail "the calls are not both scripts, in order, in out/"

# The build's jobs: as many as processors (nproc, under this test's own
# affinity), or CMAKE_BUILD_PARALLEL_LEVEL's where it is set; never a bare -j.
# A cmake ahead of the real one records each build's arguments and level.
counted=$top/counted
mkdir "$counted"
printf '#!/bin/sh\n[ "$1" != --build ] || echo "$*|${CMAKE_BUILD_PARALLEL_LEVEL-unset}" >>"%s/builds"\nexec "%s" "$@"\n' \
    "$counted" "$(command -v cmake)" >"$counted/cmake"
chmod +x "$counted/cmake"
for level in "" 3; do
    rm -f "$counted/builds"
    if [ -n "$level" ]; then
        run_by "CMAKE_BUILD_PARALLEL_LEVEL=$level" "$counted:$bin:$tools" env CMAKE_BUILD_PARALLEL_LEVEL="$level" ./twinflux/run.sh
        expected_build="--build $tree/build --target twinflux|$level"
    else
        run_by "the build's jobs" "$counted:$bin:$tools" env -u CMAKE_BUILD_PARALLEL_LEVEL ./twinflux/run.sh
        expected_build="--build $tree/build -j $(nproc) --target twinflux|unset"
    fi
    [ "$status" = 0 ] || fail "exit status $status"
    [ "$(cat "$counted/builds")" = "$expected_build" ] || fail "built as $(cat "$counted/builds"), not $expected_build"
done

# A copy of the tree after its build: its build/ is the first tree's, which
# CMake refuses; it builds in the user's cache instead, and runs in its own out/.
cp -a "$tree" "$top/copy"
rm -rf "$top/copy/out" "$bin/calls"
run_by "a copy made after a build" "$bin:$tools" ./copy/run.sh
[ "$status" = 0 ] || fail "exit status $status"
[ "$(cat "$top/stdout")" = "$closing" ] || fail "not the closing line alone on stdout"
[ "$(cat "$bin/calls")" = "$(calls_in "$top/copy/out")" ] || fail "the calls are not both scripts, in order, in out/"
[ "$(sha_of "$top/copy/out/Twinflux.dat")" = "$table_sha" ] || fail "out/Twinflux.dat is not the exact table"

# Without CMake: one line that says so, and not 127, which is the program's "no gnuplot".
no_cmake=$top/no-cmake
mkdir "$no_cmake"
for f in "$tools"/*; do [ "${f##*/}" = cmake ] || ln -s "$(readlink "$f")" "$no_cmake/${f##*/}"; done
run_sh "without cmake" "$bin:$no_cmake"
[ "$status" = 1 ] || fail "exit status $status"
[ "$(cat "$top/stderr")" = "run.sh: cmake is missing; install it first: sudo apt-get install cmake g++" ] ||
    fail "not the one line that says what to install"

# A read-only tree (root only: a read-only mount): it builds and runs in the
# user's cache, and says where the pictures are.
if [ "$(id -u)" = 0 ] && command -v unshare >/dev/null 2>&1; then
    rm -f "$bin/calls"
    run_by "a read-only tree" "$bin:$tools" unshare -m sh -c \
        'mount --make-rprivate / && mount --bind "$1" "$1" && mount -o remount,bind,ro "$1" && exec "$1/run.sh"' \
        sh "$tree"
    cached=$top/home/.cache/twinflux/$(printf '%s' "$tree" | cksum | cut -d' ' -f1)
    [ "$status" = 0 ] || fail "exit status $status"
    [ "$(cat "$top/stdout")" = "${closing/out\//$cached/out/}" ] || fail "not the closing line with its folder"
    [ "$(cat "$bin/calls")" = "$(calls_in "$cached/out")" ] || fail "the calls are not both scripts, in order, in its out/"
    [ "$(sha_of "$cached/out/Twinflux.dat")" = "$table_sha" ] || fail "its Twinflux.dat is not the exact table"
fi

echo "run.sh: builds, runs the program in out/ beside both scripts, passes on the second plot's status; without gnuplot installs it as root and otherwise says what to install; through links, from a copy, from a read-only tree; builds with as many jobs as processors or CMAKE_BUILD_PARALLEL_LEVEL; without cmake says so"
