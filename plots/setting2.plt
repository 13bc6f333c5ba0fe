# How the two trajectories of Twinflux.dat part: x against time for both, and
# below it their separation on a logarithmic scale, with the times where it
# first reaches 0.001 and 1 and a guide line for growth at the Lorenz
# system's largest Lyapunov exponent. Writes parting.png and the animation
# parting.gif; where a display answers, also shows the picture in a window.
# gnuplot -e 'window="wxt"' setting2.plt picks the window's terminal by hand
# (window="" for none).

# Not "set encoding utf8": gnuplot warns about it under a locale that is not
# UTF-8, and the file terminals take the scripts' UTF-8 text as it is anyway.
LYAPUNOV = 0.906  # per unit of time
STEP = 0.005
FRAMES = 90  # of the animation

# Separation: the largest difference of a coordinate between the trajectories.
max(a, b) = a > b ? a : b
separation(x0, y0, z0, x1, y1, z1) = max(abs(x1 - x0), max(abs(y1 - y0), abs(z1 - z0)))

# The animation, when this script is run for it (see below): trajectory 0 as
# a dot inside trajectory 1's ring, both with short trails, over the attractor
# in grey; the time and the separation as text, and the separation so far on
# a log scale (log10 on a linear axis) below right. Most frames go to the
# parting, t from 18 to 30.
if (exists("animation")) {
    TRAIL = 150  # rows, 0.75 units of time
    frame_time(k) = k < 12 ? 1.5 * k : k < 72 ? 18 + 0.2 * (k - 12) : k < 82 ? 30 + 4 * (k - 72) : 70  # then a hold

    # The table, read once: plotting from memory is faster than from the file.
    set table $T
    plot "Twinflux.dat" using 2:3:4:5:6:7 with table
    unset table
    stats $T using 1 nooutput
    ROWS = STATS_records
    array D[ROWS]
    stats $T using (D[int($0) + 1] = separation($1, $2, $3, $4, $5, $6)) nooutput
    set table $ATTRACTOR
    plot $T using 1:2:3 every 3 with table
    unset table

    set terminal gif animate delay 8 loop 0 size 640,480 font "Sans,9"
    set output "parting.gif"
    unset key
    set xyplane 0
    do for [k = 0:FRAMES - 1] {
        # The row, from 0, whose states are nearest frame_time(k): a row holds
        # the states one step after its time field.
        r = int(frame_time(k) / STEP + 0.5) - 1
        r = r < 0 ? 0 : r < ROWS ? r : ROWS - 1
        r0 = r > TRAIL ? r - TRAIL : 0
        set multiplot
        set origin 0, 0; set size 1, 1
        set view 68, 38, 1.25, 1.1
        set xrange [-20:20]; set yrange [-26:28]; set zrange [0:50]
        unset border; unset tics
        set label 1 sprintf("t = %.3f", (r + 1) * STEP) at screen 0.03, 0.94 font ",14"
        set label 2 sprintf("apart by %.6f", D[r + 1]) at screen 0.03, 0.885 font ",11"
        set label 3 "● trajectory 0, from (0, 1, 1)" at screen 0.03, 0.09 tc rgb "#1f5fbf"
        set label 4 "○ trajectory 1, from (0, 1.000001, 1)" at screen 0.03, 0.05 tc rgb "#d9381e"
        splot $ATTRACTOR using 1:2:3 with lines lc rgb "#d8d8d8", \
            $T using 4:5:6 every ::r0::r with lines lw 2 lc rgb "#d9381e", \
            $T using 1:2:3 every ::r0::r with lines lw 1 lc rgb "#1f5fbf", \
            $T using 4:5:6 every ::r::r with points pt 6 ps 2.2 lw 2 lc rgb "#d9381e", \
            $T using 1:2:3 every ::r::r with points pt 7 ps 1.1 lc rgb "#1f5fbf"
        unset label
        set origin 0.60, 0.03; set size 0.38, 0.30
        set border 3; set xrange [0:70]; set yrange [-7:3]
        set xtics 0, 20, 60 nomirror font ",7"; set ytics ("10⁻⁶" -6, "0.001" -3, "1" 0) nomirror font ",7"
        set title "separation so far" font ",8" offset 0, -0.8
        # Floored at the table's last digit, where the two print alike.
        plot D every 5::1::(r + 1) using (($1 - 1) * STEP):(log10(max($2, 1e-6))) with lines lc rgb "#303030"
        unset title
        unset multiplot
    }
    unset output
    exit
}

# The first times at which the separation reaches 0.001 and 1, from the table.
t_milli = -1
t_unit = -1
stats "Twinflux.dat" using (d = separation($2, $3, $4, $5, $6, $7), \
    (t_milli < 0 && d >= 0.001) ? t_milli = $1 : 0, \
    (t_unit < 0 && d >= 1) ? t_unit = $1 : 0, d) nooutput

# The guide passes through the middle (on the log scale) of the two marks.
t_mid = (t_milli + t_unit) / 2
guide(t) = sqrt(0.001) * exp(LYAPUNOV * (t - t_mid))

parting = "\
set multiplot layout 2, 1 title \"Two Lorenz trajectories that start 0.000001 apart in y\" font \",14\";\
set lmargin 12; set rmargin 4;\
unset logscale y; set xrange [0:70]; set yrange [-22:30];\
set ylabel \"x\"; unset xlabel; set grid; set key top left horizontal box opaque;\
unset arrow; unset label;\
set arrow 1 from t_milli, graph 0 to t_milli, graph 1 nohead dt 2 lc rgb \"#606060\";\
set arrow 2 from t_unit, graph 0 to t_unit, graph 1 nohead dt 2 lc rgb \"#606060\";\
plot \"Twinflux.dat\" using 1:2 with lines lw 1.2 lc rgb \"#1f5fbf\" title \"trajectory 0, from (0, 1, 1)\",\
     \"\" using 1:5 with lines lw 1.2 lc rgb \"#d9381e\" title \"trajectory 1, from (0, 1.000001, 1)\";\
set logscale y; set format y \"10^{%L}\"; set yrange [1e-7:1e3]; set key bottom right vertical;\
set ylabel \"separation (largest coordinate difference)\"; set xlabel \"time\";\
set label 1 sprintf(\"0.001 at t = %.3f\", t_milli) at t_milli, 0.001 right offset -1, 0.8;\
set label 2 sprintf(\"1 at t = %.3f\", t_unit) at t_unit, 1 right offset -1, 0.8;\
plot \"Twinflux.dat\" using 1:(d = separation($2, $3, $4, $5, $6, $7), d > 0 ? d : NaN) with lines lw 1 lc rgb \"#303030\" title \"separation\",\
     guide(x) with lines dt 3 lw 2 lc rgb \"#2a9d3a\" title sprintf(\"growth at the largest Lyapunov exponent, e^{%.3f t}\", LYAPUNOV),\
     \"+\" using (t_milli):(0.001) with points pt 7 ps 1.5 lc rgb \"#d9381e\" title \"first reaches 0.001 and 1\",\
     \"+\" using (t_unit):(1) with points pt 7 ps 1.5 lc rgb \"#d9381e\" notitle;\
unset multiplot;\
set format y; unset logscale y"

# ---- Picture checks (the same text in setting.plt and setting2.plt) ----
on_windows = strstrt(" " . GPVAL_TERMINALS . " ", " windows ") > 0

# A value as one word for the shell, so that no character of it is run:
# inside single quotes nothing is special, and a quote is written '\''.
sh_quoted(s) = (quote_at = strstrt(s, "'"), quote_at == 0 ? s \
    : s[1:quote_at - 1] . "'\\''" . sh_quoted(s[quote_at + 1:]))
sh_word(s) = "'" . sh_quoted(s) . "'"

# Run after "set -- <script> <picture> <reason> ...": one line per picture
# that is missing or cut short (a PNG ends in its IEND chunk, a GIF in a
# block terminator and its trailer), or whose writer failed for the reason
# given ("" when it did not).
check_pictures = 'script=$1; shift; \
while [ $# -ge 2 ]; do \
  f=$1; why=$2; shift 2; problem=; \
  if [ ! -f "$f" ]; then problem="was not written"; \
  else \
    case $f in *.png) end=0000000049454e44ae426082 ;; *) end=003b ;; esac; \
    [ "$(tail -c $((${#end} / 2)) "$f" | od -An -tx1 | tr -d " \n")" = "$end" ] || problem="was not written completely"; \
  fi; \
  [ -z "$why" ] || problem="${problem:-was not written completely} ($why)"; \
  [ -z "$problem" ] || echo "$script: $f $problem"; \
done'

# What is wrong with the pictures, given as "<picture> <reason> ..." in shell
# words: a line for each, or "". On Windows, where gnuplot cannot read a file
# that may be missing without warnings of its own, the pictures are not
# checked there.
picture_problems(script, pictures) = on_windows ? "" \
    : system("set -- " . sh_word(script) . " " . pictures . "; " . check_pictures)
# ---- End of the picture checks ----

set terminal pngcairo enhanced size 1200,900 font "Sans,11"
set output "parting.png"
@parting
set output

# The animation comes from a gnuplot of its own (this script again, its path
# the shell's $1), whose messages and status are read here: the output ends
# in a line with its exit status, or the signal that killed it (which the
# shell itself would report on stderr, outside these messages). The gif
# terminal reports its frame count on stderr, which is no news; anything
# else is passed on.
animate = 'exec 2>/dev/null; (exec gnuplot -e animation=1 "$1" 2>&1); \
status=$?; [ $status -le 128 ] || status=SIG$(kill -l $status); printf "\n%s" $status'
if (on_windows) {
    # Windows forbids " in a file's name.
    output = system(sprintf('gnuplot -e animation=1 "%s" 2>&1', ARG0))
    output = output . "\n" . GPVAL_SYSTEM_ERRNO
} else {
    output = system("set -- " . sh_word(ARG0) . "; " . animate)
}
after_newline(s) = (newline_at = strstrt(s, "\n"), newline_at == 0 ? s : after_newline(s[newline_at + 1:]))
status = after_newline(output)
messages = output[1:strlen(output) - strlen(status) - 1]
while (strlen(messages) > 0 && messages[strlen(messages):] eq "\n") {
    messages = messages[1:strlen(messages) - 1]
}
last_line = after_newline(messages)
frames_at = strlen(last_line) - strlen(" frames in animation sequence") + 1
if (frames_at > 1 && strstrt(last_line, " frames in animation sequence") == frames_at) {
    messages = messages eq last_line ? "" : messages[1:strlen(messages) - strlen(last_line) - 1]
}
if (strlen(messages) > 0) {
    print messages
}
failure = status eq "0" ? "" \
    : strstrt(status, "SIG") == 1 ? "its gnuplot was killed by " . status \
    : "its gnuplot exited with status " . status
problems = picture_problems("setting2.plt", "parting.png '' parting.gif " . sh_word(failure))
if (on_windows && failure ne "") {
    problems = "setting2.plt: parting.gif was not written completely (" . failure . ")"
}
if (strlen(problems) > 0) {
    print problems
}

# ---- The display check (the same text in setting.plt and setting2.plt) ----
# Which display servers answer: "x" for X, "w" for Wayland. A server counts
# only when it answers within a second (an X server its connection setup, a
# Wayland compositor its first request), so that a stale variable, a stale
# socket file or a server that hangs costs a second at most and prints
# nothing, instead of the minute a window terminal spends on it. Without
# perl the answer is none. The names come from the environment, never from
# this text.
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
alarm 2;  # a name lookup that hangs
my %greeting = (
    x => pack("A x n n n n x2", "B", 11, 0, 0, 0),  # setup, no authorization
    w => pack("L L L", 1, 12 << 16, 2),  # wl_display.sync
);
my @tries;
sub try_socket {
    my ($kind, $family, $address) = @_;
    socket(my $s, $family, SOCK_STREAM, 0) or return;
    fcntl($s, F_SETFL, O_NONBLOCK);
    push @tries, {kind => $kind, s => $s} if connect($s, $address) || $! == EINPROGRESS;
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
        my ($error, @addresses) = Socket::getaddrinfo($host, 6000 + $n, {socktype => SOCK_STREAM});
        try_socket("x", $_->{family}, $_->{addr}) for $error ? () : @addresses;
    }
}
my $wayland = $ENV{WAYLAND_DISPLAY} // "";
my $runtime = $ENV{XDG_RUNTIME_DIR} // "";
my $wayland_path = $wayland =~ m{^/} ? $wayland : $wayland ne "" && $runtime ne "" ? "$runtime/$wayland" : "";
try_socket("w", AF_UNIX, pack_sockaddr_un($wayland_path)) if $wayland_path ne "";

# Send each greeting once its socket connects; a server counts once it says anything.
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
            $live{$t->{kind}} = 1 if sysread($t->{s}, my $byte, 1);
            $t->{done} = 1;
        }
    }
    @tries = grep { !$_->{done} && !$live{$_->{kind}} } @tries;
}
print join "", sort keys %live;
END
EOD
live_displays = ""
do for [i = 1:|$DISPLAY_CHECK|] {
    live_displays = live_displays . $DISPLAY_CHECK[i] . "\n"
}

# wxt first: under -persist its window keeps a live gnuplot behind it.
if (!exists("window")) {
    terminals = " " . GPVAL_TERMINALS . " "
    has(name) = strstrt(terminals, " " . name . " ") > 0
    window = has("windows") ? "windows" : ""
    if (window eq "" && (has("wxt") || has("qt") || has("x11"))) {
        live = system(live_displays)
        window = has("wxt") && strlen(live) > 0 ? "wxt" \
            : has("qt") && strstrt(live, "x") > 0 ? "qt" \
            : has("x11") && strstrt(live, "x") > 0 ? "x11" : ""
    }
}
is_window(name) = name eq "wxt" || name eq "qt" || name eq "x11" || name eq "windows"
# ---- End of the display check ----

if (window ne "") {
    eval "set terminal " . window . " enhanced size 1000,750" \
        . (is_window(window) ? ' title "twinflux: how the two part"' : "")
    # A redraw (wheel, zoom, a hot key, the toolbar) would show only the last
    # panel of the two. Mouse and hot keys act on gnuplot's current window
    # alone, so a wxt window, whose gnuplot lives on, is left still by making
    # another one current; it is never drawn, so it never opens.
    unset mouse
    @parting
    if (window eq "wxt") {
        set terminal wxt 1
    }
}

if (strlen(problems) > 0) {
    exit status 1
}
