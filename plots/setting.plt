# The Lorenz attractor as both trajectories of Twinflux.dat trace it.
# Writes attractor.png; where a display answers, also shows it in a window
# that can still be rotated with the mouse after gnuplot has returned.
# gnuplot -e "window='wxt'" setting.plt picks the window's terminal by hand
# (window='' for none), alike in sh and cmd.
# The lines between ">>> parts/<name>.plt" and "<<<" are copied from
# plots/parts/<name>.plt, where they are edited, as setting2.plt's are.

# Not "set encoding utf8": gnuplot warns about it under a locale that is not
# UTF-8, and the file terminals take the scripts' UTF-8 text as it is anyway.

# >>> parts/startup.plt
# What a startup file (~/.gnuplot, gnuplotrc) may have set, back to gnuplot's
# own defaults: the pictures read the table with "." and whitespace, project
# in radians and look the same for everyone. reset leaves the decimal sign
# (with "locale" it reads "1.5" as 1), the encoding, the print file, the
# linetypes, the datafile's header line and attractor.png's and parting.png's
# terminal options, here at pngcairo's defaults. (Not the gif terminal's:
# once it has been set, gnuplot 5.4 takes its giant font no more.)
# An error as gnuplot started (a GNUTERM naming a terminal it lacks, a
# startup file's) would make it end with status 1 though all is drawn.
start_failed = GPVAL_ERRNO != 0
terminal_at_start = GPVAL_TERM
reset
unset decimalsign
set datafile nocolumnheaders
# Only when changed: set at all under LC_ALL=C, it warns about the degree sign.
if (GPVAL_ENCODING ne "default") {
    set encoding default
}
set print
unset linetype cycle
do for [lt = 1:32] {
    unset linetype lt
}
set terminal pngcairo notransparent nocrop background "#ffffff" color enhanced fontscale 1 \
    linewidth 1 butt dashlength 1 pointscale 1
set terminal unknown

# The scripts' inputs (window by hand; animation, moments, holding and
# showing from the gnuplots the scripts start) are obeyed only from the
# command line's -e, read back from the system: a startup file that defines
# one of these names, which ran before it, is not. (The gnuplots the scripts
# start read no startup file: -d.) Where the command line cannot be read (no
# /proc and no ps; Windows), they stay as they are.
# (The redirections are subshells': a low descriptor limit forbids dash's own.)
command_line = system('(tr "\000" " ") </proc/$PPID/cmdline 2>/dev/null || (ps -o args= -p $PPID) 2>/dev/null')
given(name) = command_line eq "" || strstrt(command_line, name . "=") > 0 || strstrt(command_line, name . " =") > 0
do for [input in "window animation moments holding showing live caption_log"] {
    if (exists(input) && !given(input)) {
        eval "undefine " . input
    }
}

# The script's own name, for its messages.
base_name(s) = (slash_at = strstrt(s, "/"), slash_at == 0 ? s : base_name(s[slash_at + 1:]))
# Run by hand where there is no table, or one that is no table of two
# trajectories (under 10 rows, a row that is not seven decimals, such as
# nan), a script says so and draws nothing, instead of empty axes or
# gnuplot's errors; a shell that could not start (a busy machine), or no
# awk, is no such answer. (Not on Windows, whose gnuplot has no quiet test;
# nor in the animation's gnuplot, handed the moments by a script that checked.)
table_found = strstrt(" " . GPVAL_TERMINALS . " ", " windows ") > 0 || exists("moments") ? "table" \
    : system("[ -f Twinflux.dat ] && [ -r Twinflux.dat ] || { echo none; exit 0; }; \
        (awk '{ sub(/\r$/, \"\"); for (i = 1; i <= 7; i++) if ($i !~ /^-?[0-9]+[.]?[0-9]*$/) odd = 1 } \
            END { print odd || NR < 10 ? \"odd\" : \"table\" }' Twinflux.dat) 2>/dev/null || echo table")
if (table_found eq "none") {
    print base_name(ARG0) . ": there is no Twinflux.dat to draw here (twinflux writes it, then runs the scripts)"
    exit status 1
}
if (table_found eq "odd") {
    print base_name(ARG0) . ": Twinflux.dat holds no table of two trajectories to draw (twinflux writes one, then runs the scripts)"
    exit status 1
}
# <<< parts/startup.plt

# >>> parts/palette.plt
# The pictures' colours, one name each, so that the same thing looks the same
# in attractor.png, parting.png, parting.gif and the windows. The two
# trajectories and "both together" differ in lightness as well as hue (in
# grey by Rec. 709's luma 32 %, 52 % and 13 %), so that they stay apart in a black and
# white print and to eyes that do not tell red from green; nothing is drawn
# see-through, which x11 cannot draw.
blue = "#0060b0"             # trajectory 0
orange = "#e07800"           # trajectory 1
together = "#202020"         # both, where they still look as one line
black = "#000000"            # the common start, the moments' rings
frame_grey = "#808080"       # borders
mark_grey = "#606060"        # the moments' lines and their words, the frame's time
floor_grey = "#e4e4e4"       # the band of rounding below the floor
separation_grey = "#404040"  # the separation
guide_purple = "#8a3fc0"     # growth at the largest Lyapunov exponent
shadow_grey = "#d0d0d0"      # the attractor behind the animation's dots
note_grey = "#606060"        # the animation's words on the band of rounding
# <<< parts/palette.plt

# >>> parts/moments.plt
# The moments the pictures mark, from the table: the first rows (counted from
# 0; their times column 1's) where the separation, the largest difference of
# a coordinate, reaches 0.001, 1, and APART. Closer than APART the two
# trajectories read as one line in every picture (under a pixel of
# attractor.png), drawn once in the together colour up to row_apart and as
# two lines from there; a table that never parts is together to its end.
APART = 0.1
max(a, b) = a > b ? a : b
min(a, b) = a < b ? a : b
separation(x0, y0, z0, x1, y1, z1) = max(abs(x1 - x0), max(abs(y1 - y0), abs(z1 - z0)))
# The animation's gnuplot is handed them by setting2.plt's, which found them
# already, as "t_milli t_unit t_apart row_apart" in moments.
if (exists("moments")) {
    t_milli = real(word(moments, 1)); t_unit = real(word(moments, 2)); t_apart = real(word(moments, 3))
    row_apart = int(word(moments, 4))
} else {
    t_milli = -1; t_unit = -1; t_apart = -1; row_apart = -1
}
# Row r at time t, separation d, given in order.
moments_at(r, t, d) = (t_milli < 0 && d >= 0.001 ? t_milli = t : 0, \
    row_apart < 0 && d >= APART ? (row_apart = r, t_apart = t) : 0, \
    d >= 1 ? t_unit = t : 0)
# gnuplot spends some 8000 instructions on each row it reads in full, and a
# thousand or more on every operation of an expression; a row that "every"
# leaves out costs under a thousand. So a first pass reads every 32nd row
# ($0 counts the rows it reads) for one that is 1 apart (the animation's own
# pass, which reads every other, finds it there instead). A row reaches 0.001
# and APART no later than it reaches 1, so the second pass, every row, stops
# there, and computes no separation where each coordinate differs by under
# 0.001, or once the row at 1 is found.
moments_last = -1
# The pass plots into a scratch block rather than running stats, whose 28
# STATS_ variables would lengthen the list that gnuplot searches, name by
# name, for every name in every command the animation's frames run.
find_moments = 'set table $SCRATCH; \
    plot "Twinflux.dat" using (t_unit >= 0 || abs($5 - $2) < 0.001 && abs($6 - $3) < 0.001 && abs($7 - $4) < 0.001 \
        ? 0 : moments_at($0, $1, separation($2, $3, $4, $5, $6, $7))):(0) \
        every ::0::(moments_last < 0 ? 1e9 : moments_last) with table if (0); \
    unset table; undefine $SCRATCH; \
    if (row_apart < 0) { stats "Twinflux.dat" using 1 nooutput; row_apart = STATS_records - 1 }'
if (!exists("animation")) {
    stats "Twinflux.dat" using (moments_last < 0 && separation($2, $3, $4, $5, $6, $7) >= 1 ? moments_last = 32 * $0 : 0) \
        every 32 nooutput
    @find_moments
}
# <<< parts/moments.plt

attractor_title = "The Lorenz attractor, traced from two starts 0.000001 apart in y"
set title attractor_title font ",20"
set xlabel "x"
set ylabel "y"
set zlabel "z" rotate parallel
# At a scale above 1 the z axis's label falls off the canvas; z is
# stretched instead, so that little empty band stays below.
set view 68, 38, 1.0, 1.22
set xyplane 0
set grid
# No z tic at 0, and no x tic at the ends: x's -20 would sit in the z
# labels' column, and x's 20 run into y's -30, which goes too.
set ztics 10, 10
set xtics -15, 5, 15
set ytics -20, 10, 20
set key top left box opaque samplen 2.5 spacing 1 width -1
set border 4095 lc rgb frame_grey

# One line while the two still look as one, then each of its own, over the
# loops that pass it; trajectory 0 over trajectory 1, as in the other
# pictures, the key in their order; the key's swatches are the lines as
# drawn. The common start is marked.
# The story reads at 400 pixels and in grey: the together line and the
# first FAR units of time after the parting are drawn wide and in full
# colour, the parting's last, over all the loops that come later, which are
# drawn thin in their colours made paler, behind. (Fewer loops would show
# less of the attractor, and depth cues cost gnuplot's splot far more.)
# Paler is the colour three quarters of the way to white, so that the
# palette keeps one name for each.
hex_digit(c) = strstrt("0123456789abcdef", c) - 1
channel(colour, k) = 16 * hex_digit(colour[2 * k:2 * k]) + hex_digit(colour[2 * k + 1:2 * k + 1])
paler(colour) = sprintf("#%02x%02x%02x", 255 - int(0.25 * (255 - channel(colour, 1))), \
    255 - int(0.25 * (255 - channel(colour, 2))), 255 - int(0.25 * (255 - channel(colour, 3))))
blue_behind = paler(blue); orange_behind = paler(orange)
# Full colour for FAR units of time after the parting (the table's rows are
# 0.005 apart), while the two are seen to part.
FAR = 4
row_far = row_apart + int(FAR / 0.005 + 0.5)
$START << EOD
0 1 1
EOD
# Where they part, ringed on trajectory 0 (the two under a pixel apart
# there) with its time, its row read alone.
if (t_apart >= 0) {
    set table $SCRATCH
    plot "Twinflux.dat" every ::row_apart::row_apart using (apart_x = $2, apart_y = $3, apart_z = $4):(0) with table
    unset table
    undefine $SCRATCH
    set style textbox opaque noborder
    set label 1 sprintf("they part, t = %.2f", t_apart) at apart_x, apart_y, apart_z \
        point pt 6 ps 2.5 lw 3 lc rgb black offset 1.2, 0.9 front boxed
}
together_title = t_apart < 0 ? "both, together" : sprintf("both, together to t = %.2f", t_apart)
behind_title = t_apart < 0 ? "" : sprintf("their loops from t = %.2f, paler", t_apart + FAR)
plot_attractor = 'splot keyentry with lines lw 3 lc rgb blue title "trajectory 0, from (0, 1, 1)", keyentry with lines lw 3 lc rgb orange title "trajectory 1, from (0, 1.000001, 1)", "Twinflux.dat" every ::row_far using 5:6:7 with lines lw 1 lc rgb orange_behind notitle, "" every ::row_far using 2:3:4 with lines lw 1 lc rgb blue_behind title behind_title, "" every ::0::row_apart using 2:3:4 with lines lw 2.5 lc rgb together title together_title, "" every ::row_apart::row_far using 5:6:7 with lines lw 3 lc rgb orange notitle, "" every ::row_apart::row_far using 2:3:4 with lines lw 3 lc rgb blue notitle, $START with points pt 7 ps 2.5 lc rgb black title "the common start"'

# >>> parts/picture_checks.plt
# The picture checks: whether each picture a script wrote is there and whole.
# Needs nothing defined before it.
on_windows = strstrt(" " . GPVAL_TERMINALS . " ", " windows ") > 0

# A value as one word for the shell, so that no character of it is run:
# inside single quotes nothing is special, and a quote is written '\''.
sh_quoted(s) = (quote_at = strstrt(s, "'"), quote_at == 0 ? s \
    : s[1:quote_at - 1] . "'\\''" . sh_quoted(s[quote_at + 1:]))
sh_word(s) = "'" . sh_quoted(s) . "'"

# Run after "set -- <script> <picture> <reason>": a line if the picture is
# missing or cut short (a PNG ends in its IEND chunk, a GIF in a block
# terminator and its trailer), or its writer failed for the reason given
# ("" when it did not), then "checked". A check that cannot run (no od, a
# process limit that stops tail, od or tr, or the shell itself) calls no
# picture cut: it says that it could not check, or its "checked" is missing.
check_picture = 'script=$1; f=$2; why=$3; problem=; missing=; \
found=$(for tool in tail od tr; do command -v $tool || echo "no:$tool"; done); \
for tool in tail od tr; do case $found in *no:$tool*) missing="$missing $tool" ;; esac; done; \
if [ ! -f "$f" ]; then problem="was not written"; \
elif [ -n "$missing" ]; then problem="could not be checked (not on PATH:$missing)"; \
else \
  case $f in *.png) end=0000000049454e44ae426082 ;; *) end=003b ;; esac; \
  got=$(tail -c $((${#end} / 2)) -- "$f" | od -An -tx1 | tr -d " \n"); \
  if [ "$got" = "$end" ]; then :; \
  elif [ -z "$got" ] && [ -s "$f" ]; then problem="could not be checked (its tail, od or tr did not run)"; \
  else problem="was not written completely"; fi; \
fi; \
if [ -n "$why" ]; then \
  case $problem in "was not written") ;; *) problem="was not written completely" ;; esac; \
  problem="$problem ($why)"; \
fi; \
[ -z "$problem" ] || echo "$script: $f $problem"; \
echo checked'

# What is wrong with picture, whose writer failed for the reason why ("" when
# it did not): a line, or "". On Windows, where gnuplot cannot read a file
# that may be missing without warnings of its own, the pictures are not
# checked there.
check_answer(script, picture, why, answer) = answer eq "checked" ? "" \
    : strlen(answer) > 8 && answer[strlen(answer) - 7:] eq "\nchecked" ? answer[1:strlen(answer) - 8] \
    : why ne "" ? sprintf("%s: %s was not written completely (%s)", script, picture, why) \
    : sprintf("%s: %s could not be checked (its shell did not run to its end)", script, picture)
picture_problems(script, picture, why) = on_windows ? "" : check_answer(script, picture, why, \
    system("set -- " . sh_word(script) . " " . sh_word(picture) . " " . sh_word(why) . "; " . check_picture))

# Whether picture can be opened for writing (as gnuplot's own "cannot open
# file" names no file): a line that names it and why, or "". Opening creates
# it, empty, as gnuplot would. The redirection is a subshell's: dash saves a
# builtin's descriptors above 9 first, which a low descriptor limit forbids.
cannot_write(script, picture) = on_windows ? "" \
    : system("set -- " . sh_word(script) . " " . sh_word(picture) \
        . '; why=$( (:) 2>&1 >>"$2") || echo "$1: $2 cannot be written (${why##*: })"')
# Two messages as lines, either of them "".
lines(a, b) = a eq "" ? b : b eq "" ? a : a . "\n" . b
# <<< parts/picture_checks.plt

# A background gnuplot started below to hold a qt or x11 window draws no file.
problems = ""
if (!exists("holding")) {
    problems = cannot_write("setting.plt", "attractor.png")
    if (problems eq "") {
        set terminal pngcairo size 1200,900 font "Sans,17"
        set output "attractor.png"
        @plot_attractor
        set output
        problems = picture_problems("setting.plt", "attractor.png", "")
    }
    if (strlen(problems) > 0) {
        print problems
    }
}

# >>> parts/display_check.plt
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
# <<< parts/display_check.plt

if (window ne "" && (window ne "qt" && window ne "x11" || exists("holding"))) {
    # >>> parts/window_place.plt
    # Where the two windows go and how large they are, from the screen they open
    # on: its work area (the root window's _NET_WORKAREA, short of the panels of
    # the window manager that sets it; else the root window's size), read with
    # x11-utils' xprop and xwininfo, or a 1366x768 laptop's screen where neither
    # answers (Windows, Wayland alone). Each window takes half the area, the
    # attractor's the left (or upper) and the parting's the right (or lower):
    # side by side, or one above the other where that leaves each picture more
    # room (a screen taller than wide). window_size is the plot's, inside a
    # frame, a title bar, a toolbar and a status line (112 pixels in all).
    # Each tool is asked once, and given 3 seconds (with coreutils' timeout,
    # where there is one): one that hangs costs no more. A work area that could
    # not hold both windows (a window manager's 0,0,0,0, one under 232x192) or
    # leaves the screen (junk numbers) is not taken: the screen is; and no
    # window is smaller than 64x48, nor placed off the area.
    screens = window eq "windows" ? "" : system("t=$(command -v timeout); t=${t:+$t 3}; \
        a=$( ($t xprop -root -notype _NET_WORKAREA) 2>/dev/null \
            | sed -n 's/^[^=]*= *\\([0-9]\\{1,6\\}\\), *\\([0-9]\\{1,6\\}\\), *\\([0-9]\\{1,6\\}\\), *\\([0-9]\\{1,6\\}\\)\\(,.*\\)*$/\\1 \\2 \\3 \\4/p' | sed -n 1p); \
        r=$( ($t xwininfo -root) 2>/dev/null | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { if (w > 0 && h > 0) print 0, 0, w, h }'); \
        echo \"${a:-- - - -} ${r:-- - - -}\"")
    # The work area's four numbers and the screen's, "-" for each that did not come.
    screens = words(screens) == 8 ? screens : "- - - - - - - -"
    screen_known = word(screens, 7) ne "-"
    screen = screen_known ? sprintf("0 0 %s %s", word(screens, 7), word(screens, 8)) : "0 0 1366 768"
    area = word(screens, 3) eq "-" ? "" : sprintf("%s %s %s %s", word(screens, 1), word(screens, 2), word(screens, 3), word(screens, 4))
    fits(a) = words(a) == 4 && int(word(a, 3)) >= 232 && int(word(a, 4)) >= 192 \
        && (!screen_known || int(word(a, 1)) + int(word(a, 3)) <= int(word(screen, 3)) \
            && int(word(a, 2)) + int(word(a, 4)) <= int(word(screen, 4)))
    area = fits(area) ? area : screen
    area_x = int(word(area, 1)); area_y = int(word(area, 2))
    area_width = int(word(area, 3)); area_height = int(word(area, 4))
    # The side of a picture of about 4:3 that a half of w x h holds.
    room(w, h) = min(w - 16, (h - 112) / 0.92)
    stacked = room(area_width, area_height / 2) > room(area_width / 2, area_height)
    half_width = stacked ? area_width : area_width / 2
    half_height = stacked ? area_height / 2 : area_height
    window_width = max(64, min(1000, half_width - 16))
    # A window under 552 pixels wide is drawn taller than wide where the area
    # allows, up to 552 pixels high: the parting's two panels keep their words
    # apart and the attractor's key fits below it.
    window_height = max(48, min(half_height - 112, \
        max(int(0.92 * window_width), min(int(1.3 * window_width), 552))))
    window_size = sprintf(" size %d,%d", window_width, window_height)
    attractor_place = sprintf(" position %d,%d", area_x, area_y)
    parting_place = stacked ? sprintf(" position %d,%d", area_x, area_y + half_height) \
        : sprintf(" position %d,%d", area_x + half_width, area_y)
    # Text sized to the window: in one under 560 pixels wide, smaller, and each
    # title in two lines (broken at the first space from its middle on).
    narrow = window_width < 560
    window_font = narrow ? ' font "Sans,8"' : ""
    window_title_font = narrow ? ",10" : ",13"
    fold_at(s, i) = i >= strlen(s) ? 0 : s[i:i] eq " " ? i : fold_at(s, i + 1)
    folded(s) = (fold_i = fold_at(s, strlen(s) / 2), fold_i == 0 ? s : s[1:fold_i - 1] . "\n" . s[fold_i + 1:])
    window_title(s) = narrow ? folded(s) : s
    # x11's own default font draws a period as a comma ("1,000001"); of the X
    # server's fonts (xfonts-base) 9x15 draws it round, and 6x13 in a narrow window.
    x11_font = narrow ? ' font "6x13"' : ' font "9x15"'
    # <<< parts/window_place.plt
}

# A qt or x11 window outlives gnuplot under -persist, but no longer rotates:
# a gnuplot of its own in the background keeps it live until it is closed.
# On Windows the window's gnuplot stays while it is open, and the command
# processor waits for it: a detached one ("start") holds it instead, so that
# the program returns and the parting window opens beside this one.
if ((window eq "qt" || window eq "x11" || window eq "windows") && !exists("holding")) {
    if (window eq "windows") {
        # Windows forbids " in a file's name; no shell of Windows reads $ or `.
        system(sprintf('start "" wgnuplot -e "holding=1" "%s"', ARG0))
    } else {
        # The script's path as the shell's $1.
        system("set -- " . sh_word(ARG0) . "; unset GNUTERM; gnuplot -d -e \"window='" . window . "'; holding=1\" \"$1\" </dev/null >/dev/null 2>&1 &")
    }
} else {
    if (window ne "") {
        # At the left of the screen, the parting's window beside it.
        # The mouse wheel scrolls the axes' ranges, which slides the attractor
        # out of its box; ranges written into the command itself are put back
        # on every redraw, so the wheel leaves the picture as it is, while a
        # drag still rotates it. They are those that autoscaling chose.
        if (exists("holding")) {
            set terminal unknown
            @plot_attractor
        }
        in_ranges = sprintf("splot [%.17g:%.17g] [%.17g:%.17g] [%.17g:%.17g]", \
            GPVAL_X_MIN, GPVAL_X_MAX, GPVAL_Y_MIN, GPVAL_Y_MAX, GPVAL_Z_MIN, GPVAL_Z_MAX)
        set title window_title(attractor_title) font window_title_font
        # The key below the box, clear of the curves: a column of its five
        # entries, or two columns of three rows in a window of 800 pixels or
        # more. (gnuplot 5.4 draws no key "below" a splot whose first entry
        # is a keyentry: placed instead.)
        key_rows = window_width < 800 ? 5 : 3
        key_top = (key_rows * (narrow ? 14 : 20) + 12.0) / window_height
        eval sprintf("set key at screen 0.5, screen %.4f center top noopaque %s", key_top, \
            key_rows == 5 ? "vertical maxcols 1" : "horizontal maxrows 3")
        set bmargin at screen key_top + 24.0 / window_height
        if (window eq "x11") {
            # 9x15 alone, whose key needs the width gnuplot reckons for it.
            set title font ""
            set key width 1
        }
        eval "set terminal " . window . (window eq "x11" ? x11_font : window_font) . window_size . (is_window(window) ? attractor_place \
            . ' title "twinflux: the attractor (drag to rotate)"' : "")
        eval in_ranges . plot_attractor[6:]
        if (exists("holding")) {
            pause mouse close
        }
    }
}

if (strlen(problems) > 0) {
    exit status 1
}
# The status is the pictures' alone.
if (start_failed) {
    exit status 0
}
