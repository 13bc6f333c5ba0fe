# What CI does with each build, apart from which builds there are: run a
# step and keep its result, and sum them up at the end; and the builds'
# commands (configure_build_test, windows_run). .ci/run sources it;
# tests/ci_test.sh runs it with stand-in builds, tests/ci_windows_test.sh
# its Windows step.
#   Needs: expected (the builds that must run), logs (a folder), step_limit
#   (seconds), lanes and jobs (for the summary's first line), compile_jobs.

# step NAME PLATFORM WHAT COMMAND...: runs one build's COMMAND, its output
# kept in NAME.log and printed whole when it ends; NAME.result gets its
# summary line: its result, its CTest counts (when it ran CTest) and its
# time. Steps go on after one fails; the summary decides.
step() {
    local name=$1 platform=$2 what=$3
    shift 3
    if [[ " ${expected[*]} " != *" $name "* ]]; then
        echo "ci: the build $name is not among the expected builds" >&2
        exit 1
    fi
    echo "== $name: $platform, $what (started)"
    local start=$SECONDS status=0 log=$logs/$name.log
    # No step may hold CI for good: one that hangs outside CTest's timeouts
    # (Wine, a build) ends at the limit, with all it started.
    timeout -k 30 "$step_limit" bash -c '"$@"' step "$@" >"$log" 2>&1 </dev/null || status=$?
    [ "$status" != 124 ] || echo "ci: $name still ran after $step_limit s and was ended" >>"$log"
    local result=passed counts="" tests="0 0 0"
    [ "$status" = 0 ] || result="FAILED ($status)"
    # CTest's summary ("100% tests passed, 0 tests failed out of 71") and the
    # tests it lists as skipped.
    local total
    total=$(grep -oE 'tests failed out of [0-9]+' "$log" | tail -n 1 | grep -oE '[0-9]+$' || true)
    if [ -n "$total" ]; then
        local failed skipped
        failed=$(grep -oE '[0-9]+ tests failed out of' "$log" | tail -n 1 | grep -oE '^[0-9]+')
        skipped=$(grep -cE '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$log" || true)
        counts="$total tests: $((total - failed - skipped)) passed, $failed failed, $skipped skipped"
        tests="$((total - failed - skipped)) $failed $skipped"
        if [ "$total" = 0 ] && [ "$status" = 0 ]; then
            result="FAILED (no tests)"
        fi
    fi
    # CTest says so, and exits 0, when a build has no tests at all.
    if grep -q '^No tests were found' "$log" && [ "$status" = 0 ]; then
        result="FAILED (no tests)"
    fi
    local line
    line=$(printf '%-8s %-25s %-40s %-17s %5d s' "$name" "$platform" "$what" "$result" $((SECONDS - start)))
    printf '%s\n%s\n%s\n' "$result" "$line${counts:+  $counts}" "$tests" >"$logs/$name.result"
    # One build's output at a time.
    {
        flock 9
        echo "== $name: $platform, $what"
        cat "$log"
        echo "== $name: $result after $((SECONDS - start)) s"
    } 9>"$logs/print.lock"
}

# One line per build, also when the script ends early; any build that failed
# or did not run fails CI.
print_summary() {
    local status=$? name failed=0 all_passed=0 all_failed=0 all_skipped=0
    echo "== summary ($lanes builds at a time, $jobs cores, $SECONDS s in all)"
    for name in "${expected[@]}"; do
        if [ -f "$logs/$name.result" ]; then
            local result line tests
            { read -r result; read -r line; read -r tests; } <"$logs/$name.result"
            echo "$line"
            [ "$result" = passed ] || failed=1
            set -- $tests
            all_passed=$((all_passed + $1)) all_failed=$((all_failed + $2)) all_skipped=$((all_skipped + $3))
        else
            printf '%-8s did not run\n' "$name"
            failed=1
        fi
    done
    if [ "$status" = 0 ] && [ "$failed" != 0 ]; then
        status=1
    fi
    # Every build's tests together, in the plain form any reader of CI's log knows.
    echo "tests: $all_passed passed, $all_failed failed, $all_skipped skipped"
    exit "$status"
}

# configure_build_test DIR [cmake options...]: DIR from scratch, warnings as
# errors, built and its tests run in parallel.
configure_build_test() {
    local dir=$1
    shift
    rm -rf "$dir"
    cmake -S . -B "$dir" -DTWINFLUX_WERROR=ON "$@" &&
        cmake --build "$dir" -j "$compile_jobs" &&
        ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

# A cross build's toolchain file.
toolchain() {
    echo "-DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/$1.cmake"
}

# The Windows build under Wine: the exact table, both wgnuplot commands in
# order, and the second's status as the program's. Its run's folder is also
# Wine's prefix, whose wineserver outlives the program by seconds: both go
# when the step ends, also when it is ended (the body is a subshell, so
# that its traps are its own).
windows_run() (
    local dir=build-windows
    rm -rf "$dir"
    cmake -S . -B "$dir" "$(toolchain mingw-w64-x86_64)" -DBUILD_TESTING=OFF -DTWINFLUX_WERROR=ON &&
        cmake --build "$dir" -j "$compile_jobs" || return 1
    local run status=0
    run=$(mktemp -d) || return 1
    # Wine keeps its server's socket in a folder of its own under TMPDIR: in the run's too.
    trap 'TMPDIR=$run WINEPREFIX="$run/.wine" wineserver -k >/dev/null 2>&1; rm -rf -- "$run"' EXIT
    trap 'exit 143' TERM
    trap 'exit 130' INT
    trap 'exit 129' HUP
    printf '@echo %%0 %%* >> calls.txt\r\n@exit /b 3\r\n' > "$run/wgnuplot.bat"
    (cd "$run" && TMPDIR=$run WINEPREFIX="$run/.wine" WINEDEBUG=-all wine "$OLDPWD/$dir/twinflux.exe" </dev/null) || status=$?
    # The digest as the build gives it, in sha256sum's check format.
    if ! (cd "$run" && sha256sum --check "$OLDPWD/$dir/Twinflux.dat.sha256"); then
        echo "windows: Twinflux.dat is not the exact table" >&2
        return 1
    fi
    printf 'wgnuplot -persist setting.plt \r\nwgnuplot -persist setting2.plt \r\n' > "$run/expected-calls.txt"
    if [ "$status" != 3 ] || ! cmp -s "$run/calls.txt" "$run/expected-calls.txt"; then
        echo "windows: exit status $status, plot calls:" >&2
        cat -A "$run/calls.txt" >&2
        return 1
    fi
    echo "windows: ran both wgnuplot commands in order and exited with the second's status, 3"
)

# select_builds NAME...: only the builds named, from expected, queue (groups
# joined by +) and after, each where it stood; none named keeps them all.
# A name that is no build ends CI before anything runs.
select_builds() {
    [ "$#" -gt 0 ] || return 0
    local name group kept
    for name in "$@"; do
        if [[ " ${expected[*]} " != *" $name "* ]]; then
            echo "ci: no build named $name; the builds: ${expected[*]}" >&2
            exit 2
        fi
    done
    expected=("$@")
    local -a new_queue=() new_after=()
    for group in "${queue[@]}"; do
        kept=$(keep_expected "$group")
        [ -z "$kept" ] || new_queue+=("$kept")
    done
    for group in "${after[@]}"; do
        kept=$(keep_expected "$group")
        [ -z "$kept" ] || new_after+=("$kept")
    done
    queue=("${new_queue[@]}")
    after=("${new_after[@]}")
}

# keep_expected GROUP: the group's names that are expected, joined by +.
keep_expected() {
    local name kept=()
    for name in ${1//+/ }; do
        [[ " ${expected[*]} " != *" $name "* ]] || kept+=("$name")
    done
    local IFS=+
    echo "${kept[*]}"
}
