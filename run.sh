#!/usr/bin/env bash
# Builds twinflux and runs it in out/, which then holds the table.
set -euo pipefail
cd "$(dirname "$0")"

cmake -S . -B build >/dev/null
cmake --build build -j --target twinflux >/dev/null

mkdir -p out
cd out
../build/twinflux
echo "twinflux: wrote out/Twinflux.dat"
