# The display check: which window terminal to draw in ("window", unless it was
# given), "" where no display answers.

# Which display servers answer: "x" for X, "w" for Wayland. A server counts
# only when it answers within a second as such a server does (an X server
# accepting the connection setup, a Wayland compositor with an event for its
# first request), so that a stale variable, a stale socket file, a server
# that hangs, answers with other bytes or refuses the client costs a second
# at most and prints nothing, instead of the minute a window terminal spends
# on it, or its failure. A name lookup gets a second of its own. "d" says
# that a Wayland socket took the connection but did not answer so: GTK
# (wxt) would wait on it for good. Without perl the answer is none. The
# names come from the environment, never from this text.
$DISPLAY_CHECK << EOD
[ -n "$DISPLAY$WAYLAND_DISPLAY" ] || exit 0
exec 2>/dev/null
exec perl - <<'END'
use strict;
use Socket;
use Fcntl;
use POSIX qw(EINPROGRESS);
$SIG{PIPE} = "IGNORE";
$SIG{ALRM} = "DEFAULT";
my %greeting = (
    x => pack("A x n n n n x2", "B", 11, 0, 0, 0),  # setup, no authorization
    w => pack("L L L", 1, 12 << 16, 2),  # wl_display.sync
);
my @tries;
sub try_socket {
    my ($kind, $family, $address) = @_;
    socket(my $s, $family, SOCK_STREAM, 0) or return;
    fcntl($s, F_SETFL, O_NONBLOCK);
    connect($s, $address) || $! == EINPROGRESS or return;
    push @tries, {kind => $kind, s => $s, reply => ""};
}
# The first 8 bytes of the reply: X's setup header, accepted (1) for
# protocol 11 in the byte order asked for, or a Wayland event's header,
# from the display (1) or the sync's callback (2), its size in whole words.
sub answers {
    my ($kind, $reply) = @_;
    my ($status, $unused, $major) = unpack("C C n", $reply);
    my ($object, $size) = (unpack("L", $reply), unpack("L", substr($reply, 4)) >> 16);
    return $kind eq "x" ? $status == 1 && $major == 11
        : ($object == 1 || $object == 2) && $size >= 8 && $size % 4 == 0;
}
my $display = $ENV{DISPLAY} // "";
if ($display =~ m{^/}) {
    # A socket's path, maybe followed by .screen.
    my $path = -S $display ? $display : $display =~ /^(.*)\.\d+$/ && -S $1 ? $1 : "";
    try_socket("x", AF_UNIX, pack_sockaddr_un($path)) if $path ne "";
} elsif ($display =~ /^(.*):(\d+)(\.\d+)?$/) {
    my ($host, $n) = ($1, $2);
    my $protocol = $host =~ s{^(\w+)/}{} ? $1 : "";
    if ($host =~ /:$/) {
        # DECnet: no window.
    } elsif ($protocol eq "unix" || ($protocol eq "" && ($host eq "" || $host eq "unix"))) {
        my $file = "/tmp/.X11-unix/X$n";
        try_socket("x", AF_UNIX, pack_sockaddr_un("\0$file")) if $^O eq "linux";
        try_socket("x", AF_UNIX, pack_sockaddr_un($file));
    } else {
        $host =~ s/^\[(.*)\]$/$1/;
        # In a child, which a lookup that hangs ends after a second, so
        # that it takes no Wayland answer with it.
        my $pid = open(my $found, "-|");
        if (defined $pid && $pid == 0) {
            alarm 1;
            my ($error, @addresses) = Socket::getaddrinfo($host, 6000 + $n, {socktype => SOCK_STREAM});
            syswrite(STDOUT, join "", map { pack("N n/a*", $_->{family}, $_->{addr}) } $error ? () : @addresses);
            POSIX::_exit(0);
        }
        my $bytes = defined $pid ? do { local $/; <$found> } // "" : "";
        close $found if defined $pid;
        while (length $bytes >= 6) {
            my ($family, $addr) = unpack("N n/a*", $bytes);
            $bytes = substr($bytes, 6 + length $addr);
            try_socket("x", $family, $addr);
        }
    }
}
my $wayland = $ENV{WAYLAND_DISPLAY} // "";
my $runtime = $ENV{XDG_RUNTIME_DIR} // "";
my $wayland_path = $wayland =~ m{^/} ? $wayland : $wayland ne "" && $runtime ne "" ? "$runtime/$wayland" : "";
try_socket("w", AF_UNIX, pack_sockaddr_un($wayland_path)) if $wayland_path ne "";
my $wayland_taken = grep { $_->{kind} eq "w" } @tries;

# Send each greeting once its socket connects; a server counts once its reply's header is right.
my %live;
my $left = 1;
while (@tries && $left > 0) {
    my ($read, $write) = ("", "");
    vec($_->{sent} ? $read : $write, fileno($_->{s}), 1) = 1 for @tries;
    (my $n, $left) = select($read, $write, undef, $left);
    last if $n <= 0;  # the second is over
    for my $t (@tries) {
        my $fd = fileno($t->{s});
        if (!$t->{sent} && vec($write, $fd, 1)) {
            $t->{done} = 1 unless unpack("i", getsockopt($t->{s}, SOL_SOCKET, SO_ERROR)) == 0
                && syswrite($t->{s}, $greeting{$t->{kind}}) == length $greeting{$t->{kind}};
            $t->{sent} = 1;
        } elsif ($t->{sent} && vec($read, $fd, 1)) {
            my $got = sysread($t->{s}, $t->{reply}, 8 - length $t->{reply}, length $t->{reply});
            $t->{done} = 1 if !$got || length $t->{reply} == 8;
            $live{$t->{kind}} = 1 if length $t->{reply} == 8 && answers($t->{kind}, $t->{reply});
        }
    }
    @tries = grep { !$_->{done} && !$live{$_->{kind}} } @tries;
}
# GTK (wxt) and Qt try only the backends that GDK_BACKEND ("x11,wayland")
# and QT_QPA_PLATFORM ("wayland;xcb") name, where set: "n" says that GTK's
# reach no server that answers, "q" that Qt's do not.
sub none_reached {
    my ($list, $separator) = @_;
    return 0 if !defined $list || $list eq "";
    my %server = (x11 => "x", xcb => "x", wayland => "w", "wayland-egl" => "w");
    for my $name (split $separator, $list) {
        $name =~ s/:.*//s;  # Qt's options
        return 0 if $name eq "*" && %live || $live{$server{$name} // ""};
    }
    return 1;
}
print join "", sort(keys %live), $wayland_taken && !$live{w} ? "d" : "",
    none_reached($ENV{GDK_BACKEND}, ",") ? "n" : "", none_reached($ENV{QT_QPA_PLATFORM}, ";") ? "q" : "";
END
EOD
live_displays = ""
do for [i = 1:|$DISPLAY_CHECK|] {
    live_displays = live_displays . $DISPLAY_CHECK[i] . "\n"
}

# wxt first: under -persist its window keeps a live gnuplot behind it; but
# not beside a Wayland socket that does not answer, which GTK tries first,
# nor where GDK_BACKEND keeps GTK from every server that answers.
if (!exists("window")) {
    terminals = " " . GPVAL_TERMINALS . " "
    has(name) = strstrt(terminals, " " . name . " ") > 0
    window = has("windows") ? "windows" : ""
    if (window eq "" && (has("wxt") || has("qt") || has("x11"))) {
        live = system(live_displays)
        window = has("wxt") && strstrt(live, "n") == 0 \
                && (strstrt(live, "w") > 0 || strstrt(live, "x") > 0 && strstrt(live, "d") == 0) ? "wxt" \
            : has("qt") && strstrt(live, "q") == 0 && strstrt(live, "x") > 0 ? "qt" \
            : has("x11") && strstrt(live, "x") > 0 ? "x11" : ""
    }
}
is_window(name) = name eq "wxt" || name eq "qt" || name eq "x11" || name eq "windows"
# A qt or x11 window given by hand where no X display answers cannot open,
# and gnuplot would wait for it for good: said in one line, and not drawn.
if ((window eq "qt" || window eq "x11") && !exists("holding") && !exists("live")) {
    live = system(live_displays)
    if (strstrt(live, "x") == 0) {
        print sprintf("%s: no X display answers, so no %s window opens", base_name(ARG0), window)
        window = ""
    }
}
# Under GNUTERM=x11 (or a startup file's x11) gnuplot starts its x11 helper
# as it starts; where no X display answers, the helper waits on it for
# good, long after gnuplot has ended: this gnuplot's own is ended.
if (exists("terminal_at_start") && !exists("holding")) {
    if (terminal_at_start eq "x11") {
        if (!exists("live")) {
            live = system(live_displays)
        }
        if (strstrt(live, "x") == 0) {
            system("(ps -o pid= -o comm= --ppid $PPID) 2>/dev/null | awk '$2 == \"gnuplot_x11\" { print $1 }' | xargs -r kill 2>/dev/null")
        }
    }
}
