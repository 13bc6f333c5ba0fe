# What a startup file (~/.gnuplot, gnuplotrc) may have set, back to gnuplot's
# own defaults: the pictures read the table with "." and whitespace, project
# in radians and look the same for everyone. reset leaves the decimal sign
# (with "locale" it reads "1.5" as 1), the encoding, the print file, the
# linetypes, the datafile's header line and attractor.png's and parting.png's
# terminal options, here at pngcairo's defaults. (Not the gif terminal's:
# once it has been set, gnuplot 5.4 takes its giant font no more.)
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

# The script's own name, for its messages.
base_name(s) = (slash_at = strstrt(s, "/"), slash_at == 0 ? s : base_name(s[slash_at + 1:]))
# Run by hand where there is no table, a script says so and draws nothing,
# instead of empty axes; a shell that could not start (a busy machine) is no
# such answer. (Not on Windows, whose gnuplot has no quiet test.)
if (strstrt(" " . GPVAL_TERMINALS . " ", " windows ") == 0 \
    && system("[ -f Twinflux.dat ] && [ -r Twinflux.dat ] && echo table || echo none") eq "none") {
    print base_name(ARG0) . ": there is no Twinflux.dat to draw here (twinflux writes it, then runs the scripts)"
    exit status 1
}
