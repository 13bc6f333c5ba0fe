#!/usr/bin/env bash
# CI's own logic (.ci/steps.sh) with stand-in builds: a build that does not
# compile, a failing test, no tests found, a build that never ran or hangs
# must each fail CI, and only all builds passing may pass it.
#   tests/ci_test.sh <repository>
set -uo pipefail
repo=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Stand-ins for a build's command, each printing what CTest or a compiler would.
bin=$scratch/bin
mkdir -p "$bin"
standin() {
    printf '#!/bin/sh\n%s\n' "$2" >"$bin/$1"
    chmod +x "$bin/$1"
}
standin passes 'echo "100% tests passed, 0 tests failed out of 3"'
standin does-not-compile 'echo "main.cpp:1: error: expected ;" >&2; exit 2'
standin a-test-fails 'echo "67% tests passed, 1 tests failed out of 3"; exit 8'
standin finds-no-tests 'echo "No tests were found!!!"'
standin counts-no-tests 'echo "100% tests passed, 0 tests failed out of 0"'
standin skips-one 'echo "100% tests passed, 0 tests failed out of 3"; echo "  2 - Some.Test (Skipped)"'
standin hangs 'exec sleep 600'
# A cmake whose build fails, and a ctest that says when it runs.
standin cmake 'case " $* " in *" --build "*) echo "error: no such file" >&2; exit 2 ;; esac'
standin ctest "echo ran >> '$scratch/ctest-ran'; echo '100% tests passed, 0 tests failed out of 3'"

failures=0
# check NAME STATUS SUMMARY-TEXT BUILDS -- STEPS...: CI over the expected
# BUILDS (a space-separated list), each STEP "name:command", must exit with
# STATUS and print SUMMARY-TEXT.
check() {
    local name=$1 want_status=$2 want_text=$3 builds=$4
    shift 5
    local out=$scratch/$name.out status=0
    (
        cd "$repo" || exit 99
        PATH=$bin:$PATH
        read -r -a expected <<<"$builds"
        logs=$scratch/$name.logs
        mkdir -p "$logs"
        step_limit=3 lanes=1 jobs=1 compile_jobs=1
        export jobs compile_jobs
        . .ci/steps.sh
        export -f configure_build_test
        trap print_summary EXIT
        for item in "$@"; do
            # shellcheck disable=SC2086 # the command and its arguments, as words
            step "${item%%:*}" "stand-in" "a build" ${item#*:}
        done
    ) >"$out" 2>&1 || status=$?
    if [ "$status" != "$want_status" ] || ! grep -qF -- "$want_text" "$out"; then
        echo "FAILED: $name: status $status (want $want_status), no \"$want_text\" in:"
        sed 's/^/    /' "$out"
        failures=$((failures + 1))
    else
        echo "ok: $name"
    fi
}

check all-pass 0 "tests: 6 passed, 0 failed, 0 skipped" "a b" -- a:passes b:passes
check a-build-does-not-compile 1 "FAILED (2)" "a b" -- a:passes b:does-not-compile
check a-test-fails 1 "FAILED (8)" "a b" -- a:passes b:a-test-fails
check no-tests-were-found 1 "FAILED (no tests)" "a b" -- a:passes b:finds-no-tests
check zero-tests-counted 1 "FAILED (no tests)" "a b" -- a:passes b:counts-no-tests
check a-build-never-ran 1 "b        did not run" "a b" -- a:passes
check a-build-hangs 1 "FAILED (124)" "a" -- a:hangs
check a-build-not-expected 1 "the build c is not among the expected builds" "a" -- a:passes c:passes
check a-skipped-test-is-counted 0 "tests: 2 passed, 0 failed, 1 skipped" "a" -- a:skips-one
# The build's folder is the scratch's, so that the repository keeps its own.
check tests-after-a-failed-build 1 "FAILED (2)" "a" -- "a:configure_build_test $scratch/build"
if [ -e "$scratch/ctest-ran" ]; then
    echo "FAILED: tests-after-a-failed-build: ctest ran after a build that did not compile"
    failures=$((failures + 1))
fi

echo "$((10 - failures)) passed, $failures failed"
[ "$failures" = 0 ]
