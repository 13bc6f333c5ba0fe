#!/usr/bin/env bash
# What people who do not build twinflux download, built into dist/ and
# tested as they meet it:
#   twinflux.html                         the page as one file (= docs/twinflux.html)
#   twinflux-<version>-win64.zip          the MinGW-w64 build's package
#   twinflux-<version>-linux-x86_64.tar.gz, twinflux_<version>_amd64.deb
#   twinflux-<version>-source.tar.gz      the sources, as CPack's package_source packs them
#   SHA256SUMS
# Built twice, from two clean clones of the commit checked out (HEAD) in
# different folders, each with its own builds; the two must be the same
# bytes. Then, as users meet them: the .deb installed with apt-get, its
# twinflux-run in an empty folder whose name has spaces, then removed,
# leaving nothing; the zip unpacked into a folder with spaces and its
# run.cmd run under Wine with a stand-in wgnuplot; the source archive
# unpacked and the README's two commands run in it; the page opened from
# file:// in chromium and Firefox.
#   .ci/dist.sh [build|test|all]   (all: the default; TWINFLUX_DIST: another folder than dist/)
# A package whose inputs are missing (no MinGW-w64, no WebAssembly
# toolchain) is named with the reason; the others are made, and the status
# is 1.
set -uo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
dist=${TWINFLUX_DIST:-$repo/dist}
what=${1:-all}
jobs=${compile_jobs:-${jobs:-$(nproc)}}
version=$(sed -n 's/^project(twinflux VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
[ -n "$version" ] || { echo "dist: no version in CMakeLists.txt's project()" >&2; exit 1; }
table_sha=$(sed -n 's/^set(TWINFLUX_TABLE_SHA256 \([0-9a-f]*\))$/\1/p' "$repo/CMakeLists.txt")
zip_name=twinflux-$version-win64.zip
tgz_name=twinflux-$version-linux-x86_64.tar.gz
deb_name=twinflux_${version}_amd64.deb
src_name=twinflux-$version-source.tar.gz
artefacts=(twinflux.html "$zip_name" "$tgz_name" "$deb_name" "$src_name")

# The last lines of a failed command's log, to say why.
why() { grep -E 'Error|error|not found|No such' "$1" | head -n 3 | sed 's/^/    /'; }

# make_artefacts CLONE OUT: every artefact from the sources in CLONE into OUT.
# Returns 1 when any could not be made, after making the others.
make_artefacts() {
    local src=$1 out=$2 status=0 log
    mkdir -p "$out"
    log=$out.linux.log
    if cmake -S "$src" -B "$src/build-linux" -DBUILD_TESTING=OFF -DTWINFLUX_WERROR=ON >"$log" 2>&1 &&
        cmake --build "$src/build-linux" -j "$jobs" >>"$log" 2>&1 &&
        cmake --build "$src/build-linux" --target package package_source >>"$log" 2>&1; then
        cp "$src/build-linux/$tgz_name" "$src/build-linux/$deb_name" "$src/build-linux/$src_name" "$out/"
    else
        echo "dist: cannot make $tgz_name, $deb_name and $src_name: the Linux build failed ($log):" >&2
        why "$log" >&2
        status=1
    fi
    log=$out.windows.log
    if ! command -v x86_64-w64-mingw32-g++ >/dev/null 2>&1; then
        echo "dist: cannot make $zip_name: no MinGW-w64 compiler (x86_64-w64-mingw32-g++, Debian's g++-mingw-w64-x86-64)" >&2
        status=1
    elif ! command -v zip >/dev/null 2>&1; then
        echo "dist: cannot make $zip_name: no zip (Debian's zip)" >&2
        status=1
    elif cmake -S "$src" -B "$src/build-windows" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
            -DBUILD_TESTING=OFF -DTWINFLUX_WERROR=ON >"$log" 2>&1 &&
        cmake --build "$src/build-windows" -j "$jobs" >>"$log" 2>&1 &&
        cmake --build "$src/build-windows" --target package >>"$log" 2>&1; then
        cp "$src/build-windows/$zip_name" "$out/"
    else
        echo "dist: cannot make $zip_name: the MinGW-w64 build failed ($log):" >&2
        why "$log" >&2
        status=1
    fi
    log=$out.page.log
    if ! command -v clang++-14 >/dev/null 2>&1 || ! command -v wasm-ld-14 >/dev/null 2>&1; then
        echo "dist: cannot make twinflux.html: no WebAssembly toolchain (clang++-14 and wasm-ld-14: Debian's clang-14, lld-14, wasi-libc, libc++-14-dev-wasm32, libc++abi-14-dev-wasm32, libclang-rt-14-dev-wasm32)" >&2
        status=1
    elif cmake -S "$src" -B "$src/build-page" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/wasm32-wasi.cmake \
            -DBUILD_TESTING=OFF -DTWINFLUX_WERROR=ON >"$log" 2>&1 &&
        cmake --build "$src/build-page" -j "$jobs" >>"$log" 2>&1; then
        cp "$src/build-page/page/twinflux.html" "$out/"
    else
        echo "dist: cannot make twinflux.html: the WebAssembly build failed ($log):" >&2
        why "$log" >&2
        status=1
    fi
    return "$status"
}

build_twice() {
    local work status=0
    work=$(mktemp -d "${TMPDIR:-/tmp}/twinflux-dist.XXXXXX")
    # Two clones of the commit, in folders of different names and depths.
    git clone -q --no-local --no-hardlinks "$repo" "$work/first/twinflux" &&
        git clone -q --no-local --no-hardlinks "$repo" "$work/second/copy/twinflux-again" || return 1
    echo "dist: building $(git -C "$work/first/twinflux" log -1 --format='%h (%ci)') twice, in $work/first and $work/second"
    make_artefacts "$work/first/twinflux" "$work/out1" &
    local first=$!
    make_artefacts "$work/second/copy/twinflux-again" "$work/out2" || status=1
    wait "$first" || status=1
    # No clone's folder inside anything made (the unpacked streams searched).
    local out found
    for out in "$work/out1" "$work/out2"; do
        for name in "${artefacts[@]}"; do
            [ -f "$out/$name" ] || continue
            # grep -c reads all, so that no writer dies of a closed pipe.
            found=$(case $name in
                *.tar.gz) gzip -dc "$out/$name" ;;
                *.deb) dpkg-deb --fsys-tarfile "$out/$name" ;;
                *.zip) unzip -p "$out/$name" ;;
                *) cat "$out/$name" ;;
                esac | grep -a -c -F -e "$work/")
            [ "$found" = 0 ] || { echo "dist: $name from $out holds the build's folder's name ($work/...)" >&2; status=1; }
        done
    done
    # Everything made twice must be the same bytes.
    local name same=1
    for name in "${artefacts[@]}"; do
        [ -f "$work/out1/$name" ] || [ -f "$work/out2/$name" ] || continue
        if ! cmp "$work/out1/$name" "$work/out2/$name"; then
            echo "dist: $name differs between the two builds (kept in $work)" >&2
            same=0 status=1
        fi
    done
    rm -rf "$dist"
    mkdir -p "$dist"
    for name in "${artefacts[@]}"; do
        [ ! -f "$work/out1/$name" ] || cp "$work/out1/$name" "$dist/"
    done
    # The wasm program, for the page's test to compare the table with.
    [ ! -f "$work/first/twinflux/build-page/twinflux" ] || cp "$work/first/twinflux/build-page/twinflux" "$dist/.twinflux.wasm"
    (cd "$dist" && sha256sum -- * >SHA256SUMS)
    echo "dist: in $dist, byte for byte the same from both builds:"
    (cd "$dist" && for name in "${artefacts[@]}"; do
        [ -f "$name" ] && printf '  %-40s %8d bytes  %s\n' "$name" "$(stat -c %s "$name")" "$(sha256sum <"$name" | cut -c1-64)"
    done)
    if [ -f "$dist/twinflux.html" ] && ! cmp -s "$dist/twinflux.html" "$repo/docs/twinflux.html"; then
        echo "dist: docs/twinflux.html is not the page the build writes; refresh it: cmake --build build-wasm32-wasi --target publish-page" >&2
        status=1
    fi
    [ "$same" = 0 ] || rm -rf "$work"
    return "$status"
}

# The digest of the file $1, or "missing".
sha_of() { if [ -f "$1" ]; then sha256sum <"$1" | cut -c1-64; else echo missing; fi; }

test_deb() {
    local work=$1 run folder status=0
    if dpkg -s twinflux >/dev/null 2>&1; then
        echo "dist: a twinflux package is installed already; remove it first (dpkg -r twinflux)" >&2
        return 1
    fi
    cp "$dist/$deb_name" "$work/"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o DPkg::Lock::Timeout=600 "$work/$deb_name" >"$work/apt.log" 2>&1 || {
        cat "$work/apt.log" >&2
        echo "dist: apt-get install ./$deb_name failed" >&2
        return 1
    }
    dpkg -L twinflux >"$work/files"
    echo "dist: installed $deb_name: $(grep -c . "$work/files") paths, the command $(command -v twinflux-run)"
    (
        set -e
        fail() { echo "dist: twinflux-run: $*" >&2; exit 1; }
        folder="$work/an empty folder, with spaces"
        mkdir "$folder"
        # As a user runs it: in a folder of theirs, from elsewhere.
        cd "$work"
        twinflux-run "$folder" >"$work/run.out" 2>"$work/run.err" || fail "exited with status $? ($(cat "$work/run.err"))"
        cat "$work/run.out" "$work/run.err"
        [ "$(sha_of "$folder/Twinflux.dat")" = "$table_sha" ] || fail "Twinflux.dat is not the exact table"
        for picture in attractor.png:PNG parting.png:PNG parting.gif:GIF8; do
            [ "$(head -c 4 "$folder/${picture%:*}" 2>/dev/null | tr -dc 'A-Z8')" = "${picture#*:}" ] || fail "no ${picture%:*}"
            echo "  ${picture%:*}: $(stat -c %s "$folder/${picture%:*}") bytes"
        done
        [ "$(ls -A "$work" | grep -vc -e '^an empty folder' -e '^files$' -e '^run\.' -e '^apt\.log$' -e "^$deb_name\$")" = 0 ] ||
            fail "wrote beside the folder: $(ls -A "$work")"
        # The current folder when none is given.
        mkdir "$work/here too"
        (cd "$work/here too" && twinflux-run >/dev/null 2>&1) || fail "in the current folder: status $?"
        [ "$(sha_of "$work/here too/Twinflux.dat")" = "$table_sha" ] || fail "in the current folder: not the exact table"
        # A folder it cannot write (sysfs takes no new files, even from root):
        # one line, a failure, nothing written.
        local st=0
        (cd "$work/here too" && rm -f ./* && twinflux-run /sys/kernel >"$work/bad.out" 2>"$work/bad.err") || st=$?
        [ "$st" != 0 ] && [ ! -s "$work/bad.out" ] && [ "$(wc -l <"$work/bad.err")" = 1 ] ||
            fail "in a folder it cannot write: status $st, stdout $(cat "$work/bad.out"), stderr $(cat "$work/bad.err")"
        [ -z "$(ls -A "$work/here too")" ] || fail "wrote in the current folder when its folder could not be written"
        echo "  a folder it cannot write: status $st, $(cat "$work/bad.err")"
    ) || status=1
    DEBIAN_FRONTEND=noninteractive dpkg -r twinflux >"$work/dpkg-r.log" 2>&1 || { cat "$work/dpkg-r.log" >&2; status=1; }
    # Every path the package brought, gone, its own folders too.
    local left
    left=$(while IFS= read -r path; do
        case $path in /. | /usr | /usr/bin | /usr/share | /usr/share/doc) continue ;; esac
        [ ! -e "$path" ] || echo "$path"
    done <"$work/files")
    if [ -n "$left" ]; then
        echo "dist: dpkg -r twinflux left behind: $left" >&2
        status=1
    else
        echo "dist: dpkg -r twinflux removed all $(grep -c . "$work/files") paths but the system's own folders"
    fi
    return "$status"
}

test_zip() {
    local work=$1 folder status=0
    folder="$work/Windows user's downloads"
    mkdir -p "$folder" "$work/bin"
    (cd "$folder" && unzip -q "$dist/$zip_name") || return 1
    local tree="$folder/${zip_name%.zip}"
    export WINEPREFIX="$work/.wine" WINEDEBUG=-all
    wine cmd /c exit 0 </dev/null >/dev/null 2>&1 || true
    printf '@for %%%%d in (.) do @echo %%%%~fd %%0 %%*>> "%%~dp0calls.txt"\r\n@exit /b 3\r\n' >"$work/bin/wgnuplot.bat"
    (cd "$tree" && WINEPATH='Z:'"${work//\//\\}"'\bin' wine cmd /c run.cmd </dev/null >"$work/zip.out" 2>&1) || status=$?
    wineserver -k >/dev/null 2>&1 || true
    local out='Z:'"${tree//\//\\}"'\out'
    printf '%s wgnuplot -persist setting.plt\r\n%s wgnuplot -persist setting2.plt\r\n' "$out" "$out" >"$work/expected.txt"
    if [ "$status" != 3 ] || [ "$(sha_of "$tree/out/Twinflux.dat")" != "$table_sha" ] ||
        ! cmp -s <(tr '[:upper:]' '[:lower:]' <"$work/bin/calls.txt") <(tr '[:upper:]' '[:lower:]' <"$work/expected.txt"); then
        echo "dist: run.cmd from $zip_name: status $status (not the second call's 3), table $(sha_of "$tree/out/Twinflux.dat"); output:" >&2
        cat -A "$work/zip.out" >&2
        [ ! -f "$work/bin/calls.txt" ] || cat -A "$work/bin/calls.txt" >&2
        return 1
    fi
    echo "dist: $zip_name unpacked in \"$folder\": run.cmd wrote the exact table in out\\, ran wgnuplot on both scripts there in order, and exited with the second's status, 3"
}

test_source() {
    local work=$1 tree command
    mkdir -p "$work/sources"
    tar -xzf "$dist/$src_name" -C "$work/sources" || return 1
    tree=$work/sources/${src_name%.tar.gz}
    [ ! -e "$tree/.git" ] || { echo "dist: $src_name holds .git" >&2; return 1; }
    command=$(grep -m 1 '^cmake -S \. -B build && ' "$tree/README.md") || { echo "dist: $src_name's README has no test command" >&2; return 1; }
    (cd "$tree" && ./run.sh) || { echo "dist: ./run.sh in $src_name failed" >&2; return 1; }
    [ "$(sha_of "$tree/out/Twinflux.dat")" = "$table_sha" ] || { echo "dist: ./run.sh in $src_name: not the exact table" >&2; return 1; }
    echo "$command"
    (cd "$tree" && bash -c "$command") || { echo "dist: the README's test command in $src_name failed" >&2; return 1; }
    echo "dist: $src_name unpacked without git: ./run.sh wrote the exact table and the README's test command passed"
}

test_page() {
    local browser status=0
    for browser in chromium firefox; do
        TWINFLUX_VERSION=$version node "$repo/tests/page/opening_test.mjs" --browser=$browser open-file "$dist" "$dist/.twinflux.wasm" \
            "$repo/cmake/toolchains/wasi-run.mjs" "$table_sha" || { echo "dist: twinflux.html in $browser failed" >&2; status=1; }
    done
    [ "$status" != 0 ] || echo "dist: twinflux.html opened from file:// in chromium and Firefox: the exact table, its download's bytes, no request beyond the file"
    return "$status"
}

test_all() {
    local work status=0 name
    for name in "${artefacts[@]}" SHA256SUMS; do
        [ -f "$dist/$name" ] || { echo "dist: $dist/$name is missing; build it first: .ci/dist.sh build" >&2; return 1; }
    done
    (cd "$dist" && sha256sum --check --quiet SHA256SUMS) || return 1
    work=$(mktemp -d "${TMPDIR:-/tmp}/twinflux-dist-test.XXXXXX")
    mkdir "$work/deb" "$work/zip" "$work/source"
    test_deb "$work/deb" || status=1
    test_zip "$work/zip" || status=1
    test_page || status=1
    test_source "$work/source" || status=1
    rm -rf "$work"
    return "$status"
}

case $what in
build) build_twice ;;
test) test_all ;;
all) build_twice && test_all ;;
*) echo "usage: .ci/dist.sh [build|test|all]" >&2; exit 2 ;;
esac
