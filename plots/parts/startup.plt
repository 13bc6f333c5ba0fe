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
