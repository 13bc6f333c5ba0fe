#!/usr/bin/env bash
# Builds twinflux and runs it in out/, which then holds the table, the two
# pictures and the animation that gnuplot draws from it.
set -euo pipefail

# The sources are where this file is, also when it is called through a link
# (~/bin/twinflux -> .../run.sh).
self=$0
while [ -L "$self" ]; do
    link=$(readlink "$self")
    case $link in
    /*) self=$link ;;
    *) self=$(dirname "$self")/$link ;;
    esac
done
cd "$(dirname "$self")"
sources=$(pwd -P)

if ! command -v gnuplot >/dev/null 2>&1; then
    if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
        echo "run.sh: gnuplot is missing; installing Debian's gnuplot-nox" >&2
        apt-get update -qq >/dev/null
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq gnuplot-nox >/dev/null
    else
        echo "run.sh: gnuplot is missing; install it first: sudo apt-get install gnuplot-nox" >&2
        exit 1
    fi
fi
# One line for what the build lacks (127 is the program's "no gnuplot").
if ! command -v cmake >/dev/null 2>&1; then
    echo "run.sh: cmake is missing; install it first: sudo apt-get install cmake g++" >&2
    exit 1
fi
if ! command -v "${CXX:-c++}" >/dev/null 2>&1 && ! command -v g++ >/dev/null 2>&1 &&
    ! command -v clang++ >/dev/null 2>&1; then
    echo "run.sh: a C++ compiler is missing; install it first: sudo apt-get install g++" >&2
    exit 1
fi

# Where this tree cannot be written (read-only, or a copy whose build/ is
# another tree's), the build and the run go to a folder of this tree's own
# under the user's cache.
elsewhere=${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/twinflux/$(printf '%s' "$sources" | cksum | cut -d' ' -f1)
build=$sources/build
if [ -f "$build/CMakeCache.txt" ] &&
    [ "$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")" != "$sources" ] ||
    ! mkdir -p "$build" 2>/dev/null || [ ! -w "$build" ]; then
    build=$elsewhere/build
fi
out=$sources/out
if ! mkdir -p "$out" 2>/dev/null || [ ! -w "$out" ]; then
    out=$elsewhere/out
fi
mkdir -p "$build" "$out"

cmake -S "$sources" -B "$build" >/dev/null
# As many jobs as the machine gives this process processors, or
# CMAKE_BUILD_PARALLEL_LEVEL's where it is set: a bare -j would start every
# compile at once, and override that variable.
if [ -n "${CMAKE_BUILD_PARALLEL_LEVEL:-}" ]; then
    cmake --build "$build" --target twinflux >/dev/null
else
    cmake --build "$build" -j "$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)" \
        --target twinflux >/dev/null
fi

# gnuplot finds the scripts, and they the table, in the current directory.
cp plots/setting.plt plots/setting2.plt "$out/"
cd "$out"
"$build/twinflux"
where=out/
[ "$out" = "$sources/out" ] || where=$out/
echo "run.sh: $where holds Twinflux.dat, attractor.png, parting.png and the animation parting.gif"
