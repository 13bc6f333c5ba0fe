#!/usr/bin/env bash
# The race a bare X server runs under the window tests, on demand:
#   tests/x_reset_race.sh [rounds]
# Each round starts an Xvfb and connects one client, which the server
# answers; then a second client connects and, before it sends its setup (as
# a window program that a loaded machine starves), the first one leaves.
# Without -noreset the server resets as its last client goes and drops the
# second one unanswered; with it, the second one is answered. Xvfb's
# -audit 2 log follows, from the last round of each kind.
set -u
rounds=${1:-8}
command -v Xvfb >/dev/null || { echo "x_reset_race: no Xvfb (Debian: xvfb)" >&2; exit 2; }
work=$(mktemp -d)
server=
trap '[ -z "$server" ] || kill "$server" 2>/dev/null; rm -rf "$work"' EXIT

# round [Xvfb options...]: 0 when the new client was served, 1 when dropped.
round() {
    : >"$work/number"
    # -displayfd: the server picks a free number and writes it once it serves.
    Xvfb -displayfd 5 -listen tcp -audit 2 "$@" 5>"$work/number" 2>"$work/audit.log" &
    server=$!
    local n=""
    for _ in $(seq 600); do
        n=$(head -n 1 "$work/number")
        [ -z "$n" ] || break
        sleep 0.1
    done
    [ -n "$n" ] || { echo "x_reset_race: Xvfb reported no display" >&2; exit 2; }
    local port=$((6000 + n)) setup='l\0\013\0\0\0\0\0\0\0\0\0'
    # The first client: the X connection setup (LSB first, protocol 11) and its reply.
    exec 3<>"/dev/tcp/127.0.0.1/$port"
    # shellcheck disable=SC2059
    printf "$setup" >&3
    head -c 8 <&3 >/dev/null
    # The new client connects and, as a starved program may, waits before
    # its setup; meanwhile the first client, the last one served, leaves.
    exec 4<>"/dev/tcp/127.0.0.1/$port"
    sleep 0.3
    exec 3>&-
    sleep 0.3
    # shellcheck disable=SC2059
    printf "$setup" >&4 2>/dev/null
    local reply
    reply=$(timeout 20 head -c 1 <&4 | od -An -tx1 | tr -d ' ')
    exec 4>&-
    kill "$server"
    wait "$server" 2>/dev/null
    server=
    # 01: the setup succeeded; nothing: the connection was closed.
    [ "$reply" = 01 ]
}

for options in "" "-noreset"; do
    dropped=0
    for _ in $(seq "$rounds"); do
        # shellcheck disable=SC2086
        round $options || dropped=$((dropped + 1))
    done
    echo "Xvfb ${options:-without -noreset}: $dropped of $rounds new clients dropped"
    sed 's/^/  /' "$work/audit.log"
done
