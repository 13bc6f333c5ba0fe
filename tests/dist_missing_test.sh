#!/usr/bin/env bash
# .ci/dist.sh on a machine without MinGW-w64 and without the WebAssembly
# toolchain: it names the two packages it cannot make and why, makes the
# Linux ones and the sources (twice, the same bytes), and exits 1.
#   tests/dist_missing_test.sh <repository>
set -uo pipefail
repo=$(cd "$1" && pwd)
git -C "$repo" rev-parse --verify -q HEAD >/dev/null || { echo "skipped: $repo is no git checkout"; exit 77; }
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT

# PATH without them: every other tool of the system's folders, linked.
mkdir "$top/tools"
IFS=: read -r -a folders <<<"${PATH:-/usr/bin:/bin}"
for folder in "${folders[@]}"; do
    [ -d "$folder" ] || continue
    for f in "$folder"/*; do
        name=${f##*/}
        case $name in x86_64-w64-mingw32-* | clang* | wasm-ld* | lld*) continue ;; esac
        [ -e "$top/tools/$name" ] || ln -s "$f" "$top/tools/$name"
    done
done

status=0
PATH=$top/tools TWINFLUX_DIST=$top/dist TMPDIR=$top compile_jobs=2 "$repo/.ci/dist.sh" build >"$top/out" 2>"$top/err" || status=$?
version=$(sed -n 's/^project(twinflux VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
failures=0
fail() { echo "FAILED: $*"; failures=1; }
[ "$status" = 1 ] || fail "status $status, not 1"
for line in "dist: cannot make twinflux-$version-win64.zip: no MinGW-w64 compiler (x86_64-w64-mingw32-g++" \
            "dist: cannot make twinflux.html: no WebAssembly toolchain (clang++-14 and wasm-ld-14"; do
    [ "$(grep -cF "$line" "$top/err")" = 2 ] || fail "not said once per build: $line"
done
for made in "twinflux-$version-linux-x86_64.tar.gz" "twinflux_${version}_amd64.deb" "twinflux-$version-source.tar.gz"; do
    grep -q "  $made" "$top/dist/SHA256SUMS" 2>/dev/null || fail "$made not made"
done
for missing in "twinflux-$version-win64.zip" twinflux.html; do
    [ ! -e "$top/dist/$missing" ] || fail "$missing made"
done
grep -q "differs between the two builds" "$top/err" && fail "the two builds differ"
if [ "$failures" != 0 ]; then
    echo "stdout:"; cat "$top/out"; echo "stderr:"; cat "$top/err"
    exit 1
fi
cat "$top/err"
echo "dist without MinGW-w64 and WebAssembly: both named with their reasons, the Linux packages and the sources made"
