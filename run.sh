#!/usr/bin/env bash
# Builds twinflux and runs it in out/, which then holds the table, the two
# pictures and the animation that gnuplot draws from it.
set -euo pipefail
cd "$(dirname "$0")"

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

cmake -S . -B build >/dev/null
cmake --build build -j --target twinflux >/dev/null

# gnuplot finds the scripts, and they the table, in the current directory.
mkdir -p out
cp plots/setting.plt plots/setting2.plt out/
cd out
../build/twinflux
echo "run.sh: out/ holds Twinflux.dat, attractor.png, parting.png and the animation parting.gif"
