# How the two trajectories of Twinflux.dat part: x against time for both, and
# below it their separation on a logarithmic scale, with the times where it
# first reaches 0.001 and 1 and a guide line for growth at the Lorenz
# system's largest Lyapunov exponent. Writes parting.png and the animation
# parting.gif; where a display answers, also shows the picture in a window.
# gnuplot -e "window='wxt'" setting2.plt picks the window's terminal by hand
# (window='' for none), alike in sh and cmd.
# The lines between ">>> parts/<name>.plt" and "<<<" are copied from
# plots/parts/<name>.plt, where they are edited, as setting.plt's are.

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

# gnuplot finds a variable by comparing its name with each one defined
# before it, for every assignment in an expression and every name in a
# command it parses: the animation's pass assigns eight entries a row and
# its frames parse their commands afresh, and parting.png's separation is
# assigned once a row, so their names come first.
d = 0
if (exists("animation")) {
    i = 0; H0 = 0; V0 = 0; H1 = 0; V1 = 0; X0 = 0; X1 = 0; D = 0
    s = 0; t = 0; o = 0; n = 0; k = 0; r = ""; delay = 0; marks = 0; i0 = 0; i_split = 0
    last_of_segment = 0; time_words = ""; distance_words = ""; moment = ""; t_from = 0; t_frame = 0
    SEG_END = 0; SEG_FRAMES = 0; SEG_DELAY = 0; SEG_LAST = 0; i_apart = 0; k_apart = 0; PX = 0; PY = 0
}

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

LYAPUNOV = 0.906  # per unit of time
STEP = 0.005
# At or below: a few units of the table's last digit, where rounding is as
# large as the difference.
FLOOR = 5.5e-6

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

# >>> parts/animation.plt
# The animation, parting.gif, drawn by `gnuplot -e animation=1 setting2.plt`,
# which setting2.plt starts itself; the palette, STEP, FLOOR, min, max,
# separation and find_moments come from there. Above, the attractor seen as in
# attractor.png, trajectory 0 a blue dot inside trajectory 1's orange ring,
# each with a trail; below, x of both against time and their separation on a
# log scale, drawn up to the frame's time, marked above them. Paced by what
# happens: a hold on the start, the together-years in a few frames, a hold on
# each moment that parting.png marks, the parting slowly, the rest evenly,
# and a hold on the end. gd encodes every pixel of every frame, FreeType
# hints every glyph of every string gnuplot measures or draws, and gnuplot
# spends a few thousand instructions on every row it reads and every point
# it draws: so each frame draws a few thousand points at most.
# With caption_log set to a file's name, each frame's delay and words are
# written there too, one line a frame, as "delay|time|distance|marks".
if (exists("animation")) {
    # The view of attractor.png (68 degrees about x, 38 about z), projected
    # here so that each frame is a cheap 2D plot.
    CZ = cos(38 * pi / 180); SZ = sin(38 * pi / 180); CX = cos(68 * pi / 180); SX = sin(68 * pi / 180)
    h(x, y) = x * CZ + y * SZ
    v(x, y, z) = (y * CZ - x * SZ) * CX + z * SX
    WIDTH_PX = 680; HEIGHT_PX = 600  # each frame's; its encoding costs as many pixels
    # The frame's parts in pixels from its top left, and those as screen
    # coordinates: the words, the attractor, the key, the x strip and the
    # separation's, which gives each decade 15 pixels.
    sx(p) = p / (1.0 * WIDTH_PX); sy(p) = 1 - p / (1.0 * HEIGHT_PX)
    ATTRACTOR_TOP = 70; ATTRACTOR_BOTTOM = 300; KEY_0 = 312; KEY_1 = 332
    STRIP_LEFT = 92; STRIP_RIGHT = 666; X_TOP = 350; X_BOTTOM = 428; SEP_TOP = 440; SEP_BOTTOM = 574
    SEP_FROM = -7; SEP_TO = 1.7
    NUMBER_END = 162; SHARE_END = 292
    # The strips have a column of pixels for each COLS-th of the run.
    COLS = STRIP_RIGHT - STRIP_LEFT
    # After the parting each frame moves on by about AFTER_STEP (the rest of
    # the run in as many whole frames); a trail is TRAIL entries (0.01 apart)
    # long, a little more, so that each frame's trails reach back past the
    # dots of the frame before. (The trails' pixels are most of the GIF's
    # bytes, as many for few long steps as for many short.)
    AFTER_STEP = 1.5; TRAIL = 160

    # Every other row is enough for a dot and its trail: the table (14000
    # rows, t = 0.005 to 70) read once, up to t = 70, into arrays whose entry
    # i holds the states at time 2i STEP (the table's row 2i - 1); N of them.
    # Its first row 1 apart bounds the pass that finds the moments.
    N = int(70 / (2 * STEP) + 0.5)
    array H0[N]; array V0[N]; array H1[N]; array V1[N]; array D[N]; array X0[N]; array X1[N]
    # Which coordinate differs most (1 x, 2 y, 3 z), and trajectory 0's
    # extent in each over these rows, for the distance's sense.
    array C[N]; array LO[3] = [1e9, 1e9, 1e9]; array HI[3] = [-1e9, -1e9, -1e9]
    widest(x0, y0, z0, x1, y1, z1) = abs(x1 - x0) >= max(abs(y1 - y0), abs(z1 - z0)) ? 1 : abs(y1 - y0) >= abs(z1 - z0) ? 2 : 3
    extend(k, v) = (LO[k] = min(LO[k], v), HI[k] = max(HI[k], v))
    # Each strip's column draws the lowest and the highest of its entries,
    # in the order they come, as a line through all of them would: every
    # oscillation of x shows at its full height, from two points a column.
    # A0, B0 (AI0, BI0) are the least and greatest x of trajectory 0 in a
    # column (and their entries), A1, B1 trajectory 1's, AL, BL the
    # separation's log10 above the floor; NaN where a column has none.
    array A0[COLS]; array B0[COLS]; array AI0[COLS]; array BI0[COLS]; array A1[COLS]; array B1[COLS]
    array AI1[COLS]; array BI1[COLS]; array AL[COLS]; array BL[COLS]; array AIL[COLS]; array BIL[COLS]
    col_of(i) = min(COLS, int(2 * STEP * i * COLS / (1.0 * 70)) + 1)
    fresh(c) = (A0[c] = NaN, B0[c] = NaN, A1[c] = NaN, B1[c] = NaN, AL[c] = NaN, BL[c] = NaN, \
        AI0[c] = 0, BI0[c] = 0, AI1[c] = 0, BI1[c] = 0, AIL[c] = 0, BIL[c] = 0)
    extremes(c, i, l) = (!(X0[i] >= A0[c]) ? (A0[c] = X0[i], AI0[c] = i) : 0, !(X0[i] <= B0[c]) ? (B0[c] = X0[i], BI0[c] = i) : 0, \
        !(X1[i] >= A1[c]) ? (A1[c] = X1[i], AI1[c] = i) : 0, !(X1[i] <= B1[c]) ? (B1[c] = X1[i], BI1[c] = i) : 0, \
        l != l ? 0 : (!(l >= AL[c]) ? (AL[c] = l, AIL[c] = i) : 0, !(l <= BL[c]) ? (BL[c] = l, BIL[c] = i) : 0))
    c_last = 0
    # Into a scratch block, as find_moments does, not through stats.
    i = 0
    set table $SCRATCH
    plot "Twinflux.dat" using (i = int($0) + 1, \
        H0[i] = h($2, $3), V0[i] = v($2, $3, $4), H1[i] = h($5, $6), V1[i] = v($5, $6, $7), \
        X0[i] = $2, X1[i] = $5, D[i] = separation($2, $3, $4, $5, $6, $7), \
        C[i] = widest($2, $3, $4, $5, $6, $7), extend(1, $2), extend(2, $3), extend(3, $4), \
        c = col_of(i), c != c_last ? (fresh(c), c_last = c) : 0, extremes(c, i, D[i] > FLOOR ? log10(D[i]) : NaN), \
        moments_last < 0 && D[i] >= 1 ? moments_last = 2 * i - 1 : 0):(0) every 2::1::(2 * N - 1) with table if (0)
    unset table
    N = i
    # Columns past a short table's end draw nothing.
    if (c_last < COLS) {
        set table $SCRATCH
        plot sample [c=c_last + 1:COLS:1] "+" using (fresh(c)):(0) with table
        unset table
    }
    if (!exists("moments")) {
        @find_moments
    }
    # Segments of the run: each is (end time, frames, delay in 1/100 s, the
    # delay of its last frame), its frames spread evenly from the previous
    # segment's end. The first is the start alone; two end on the moments;
    # the last, from the second moment to the end, goes at AFTER_STEP a frame.
    array SEG_END[5] = [0, 16, t_milli, t_unit, 70]
    array SEG_FRAMES[5] = [1, 8, 5, 28, max(1, int((70 - t_unit) / AFTER_STEP + 0.5))]
    array SEG_DELAY[5] = [200, 25, 12, 10, 15]
    array SEG_LAST[5] = [200, 25, 100, 100, 300]
    # Each frame reads what it draws from a datablock, which costs gnuplot less
    # than evaluating the arrays again, and every row it reads costs a few
    # thousand instructions, so the blocks hold no more than each picture needs.
    # The grey attractor behind: trajectory 0 from t = 30 to 50, both wings
    # whole, past the parting's dip towards the origin, which stands out as
    # a loose strand; without the points that a straight line past them
    # would miss by under a pixel (HS and VS pixels to the unit, as the
    # frame below draws it).
    H_FROM = -31; H_TO = 32; V_FROM = -2; V_TO = 47
    HS = (WIDTH_PX - 20) / (1.0 * (H_TO - H_FROM)); VS = (ATTRACTOR_BOTTOM - ATTRACTOR_TOP) / (1.0 * (V_TO - V_FROM)); TOL = 1.0
    off_line(m, a, e) = abs(((H0[m] - H0[a]) * (V0[e] - V0[a]) - (V0[m] - V0[a]) * (H0[e] - H0[a])) * HS * VS) \
        / sqrt(((H0[e] - H0[a]) * HS) ** 2 + ((V0[e] - V0[a]) * VS) ** 2 + 1e-9) > TOL
    # Whether the line from entry a to entry e misses one of m .. e - 1.
    misses(m, a, e) = m < e && (off_line(m, a, e) || misses(m + 1, a, e))
    behind_to = int(min(50 / (2 * STEP), N)); behind_from = int(min(30 / (2 * STEP), behind_to / 2))
    array KEPT[N]; KEPT[1] = behind_from; kept = 1; a = behind_from
    # These passes over "+" plot into a scratch block: stats would sample it
    # over the last plot's range, not its own.
    set table $SCRATCH
    plot sample [e=behind_from + 2:behind_to:1] "+" \
        using (misses(a + 1, a, e) ? (a = e - 1, kept = kept + 1, KEPT[kept] = a) : 0):(0) with table
    kept = kept + 1; KEPT[kept] = behind_to
    set table $ATTRACTOR
    plot sample [k=1:kept:1] "+" using (H0[KEPT[k]]):(V0[KEPT[k]]) with table
    unset table
    # The strips, two rows a column, k = 0, 1 ... for column 1 + k / 2: x
    # once as the together line up to c_apart, the column of row_apart
    # (entry i holds the table's row 2i - 1, counted from 0), then x of both
    # from there; the separation's log10 above the floor, from the first
    # column where it is.
    i_apart = int(row_apart / 2) + 1
    c_apart = col_of(min(N, i_apart))
    # The two rows of column c, in the order of their entries.
    in_order(a, b, ia, ib, second) = (ia <= ib) == !second ? a : b
    x0_row(k) = (c = int(k / 2) + 1, in_order(A0[c], B0[c], AI0[c], BI0[c], int(k) % 2))
    x1_row(k) = (c = int(k / 2) + 1, in_order(A1[c], B1[c], AI1[c], BI1[c], int(k) % 2))
    log_row(k) = (c = int(k / 2) + 1, in_order(AL[c], BL[c], AIL[c], BIL[c], int(k) % 2))
    column_time(k) = (1.0 * 70) * (int(k / 2) + 0.5) / COLS
    # (Passes over "+" rather than do for loops, each of whose turns costs
    # gnuplot a copy of the text around it here, 25 million instructions
    # for a thousand turns.)
    above_from = COLS + 1
    set table $SCRATCH
    plot sample [c=1:COLS:1] "+" using (above_from > COLS && AL[c] == AL[c] ? above_from = c : 0):(0) with table
    # $APART and $ABOVE start with an empty row, which a frame before their
    # first column reads alone.
    set table $APART
    plot sample [k=2 * c_apart - 3:2 * COLS - 1:1] "+" using (column_time(k)) \
        :(k < 2 * c_apart - 2 ? NaN : x0_row(k)):(k < 2 * c_apart - 2 ? NaN : x1_row(k)) with table
    set table $ALIKE
    plot sample [k=0:2 * c_apart - 1:1] "+" using (column_time(k)):(x0_row(k)) with table
    set table $ABOVE
    plot sample [k=2 * above_from - 3:2 * COLS - 1:1] "+" using (column_time(k)) \
        :(k < 2 * above_from - 2 ? NaN : log_row(k)) with table
    unset table
    undefine $SCRATCH
    # The columns of the strips wholly before time t.
    columns_before(t) = int(t * COLS / (1.0 * 70) + 1e-9)
    # A pixel in the attractor's units, for wider lines drawn as lines of
    # one (the together line three, trajectory 1's two, under trajectory
    # 0's one): gd draws a wider line through a brush, at some three
    # thousand instructions a pixel.
    PX = 1 / HS; PY = 1 / VS
    # The distance in words: three significant digits, down to the table's
    # last digit.
    distance(d) = sprintf(sprintf("%%.%df", max(0, min(6, 2 - floor(log10(d))))), d)
    # The difference against the same coordinate's extent.
    AXIS = "xyz"
    share(d, k) = d / (HI[k] - LO[k]) >= 0.01 ? sprintf("%.0f %%", 100 * d / (HI[k] - LO[k])) : "under 1 %"
    # Whether they stay APART or more from the parting on, for the last words.
    closest_after = 1e9
    set table $SCRATCH
    plot sample [j=min(N, i_apart):N:1] "+" using (closest_after = min(closest_after, D[j])):(0) with table
    unset table
    undefine $SCRATCH
    if (exists("caption_log")) {
        set print caption_log
    }

    # A scalable font, readable where the GIF is shown 400 pixels wide
    # (fontconfig's sans; Arial on Windows).
    eval sprintf("set terminal gif animate noenhanced delay 8 loop 0 size %d,%d font \"%s,12\"", \
        WIDTH_PX, HEIGHT_PX, strstrt(" " . GPVAL_TERMINALS . " ", " windows ") > 0 ? "arial" : "Sans")
    set output "parting.gif"
    unset key
    set style fill solid 1 noborder
    t_from = 0
    do for [s = 1:|SEG_END|] {
    do for [k = 1:SEG_FRAMES[s]] {
        last_of_segment = k == SEG_FRAMES[s]
        t_frame = t_from + (SEG_END[s] - t_from) * k / (1.0 * SEG_FRAMES[s])
        delay = last_of_segment ? SEG_LAST[s] : SEG_DELAY[s]
        eval sprintf("set termoption delay %d", delay)
        # The kept row nearest t_frame: row 2i holds the states at time 2i STEP;
        # i = 0 is the start itself, before the table's first row.
        i = int(t_frame / (2 * STEP) + 0.5)
        i = i < 0 ? 0 : i > N ? N : i
        t = 2 * i * STEP
        # The time as the table gives it: the row's own time field (entry i is row 2i - 1).
        t_row = (2 * i - 1) * STEP
        moment = !last_of_segment ? "" : s == 3 ? "0.001" : s == 4 ? "1" : ""
        d = i == 0 ? 0.000001 : D[i]
        time_words = s == 1 ? "t = 0, the start" : moment ne "" \
            ? sprintf("t = %.3f: apart by %s for the first time", SEG_END[s], moment) \
            : s == |SEG_END| && last_of_segment ? (closest_after >= APART \
                ? sprintf("t = %.3f, the end: from t = %.2f never again under %g apart", t_row, t_apart, APART) \
                : sprintf("t = %.3f, the end: %g apart first at t = %.2f", t_row, APART, t_apart)) \
            : sprintf("t = %.3f", t_row)
        distance_words = i == 0 ? "apart by 0.000001 in y, the starts' difference" \
            : d <= FLOOR ? "apart by 0.000005 or less, the table's last digit" \
            : sprintf("apart by %s in %s, %s of the attractor's extent in %s", distance(d), AXIS[C[i]:C[i]], share(d, C[i]), AXIS[C[i]:C[i]])
        marks = (t_row >= t_milli && t_milli >= 0) + (t_row >= t_unit && t_unit >= 0)
        if (exists("caption_log")) {
            print sprintf("%d|%s|%s|%d", delay, time_words, distance_words, marks)
        }
        i = i < 1 ? 1 : i
        # The trails through every other entry, a corner every 0.02 (some 0.1
        # pixel from the curve): every point a frame draws costs some 6000
        # instructions. So that each piece ends on i, its ends are i less an
        # even number.
        i0 = i > TRAIL ? i - TRAIL : 2 - i % 2
        # The trails as one line in the together colour up to i_apart.
        i_split = i < i_apart ? i : i0 > i_apart ? i0 : i_apart + (i - i_apart) % 2
        set multiplot
        set label 1 "Two Lorenz trajectories: the same equations, starts 0.000001 apart in y" at screen sx(10), sy(14)
        set label 2 time_words at screen sx(10), sy(36)
        # The distance's words in pieces at fixed places, the number and the
        # share each ending at its own, so that from frame to frame little
        # but the digits is drawn anew: each changed pixel costs the GIF bytes.
        if (i == 0 || d <= FLOOR) {
            set label 3 distance_words at screen sx(10), sy(58)
        } else {
            set label 3 "apart by" at screen sx(10), sy(58)
            set label 8 distance(d) at screen sx(NUMBER_END), sy(58) right
            set label 9 sprintf("in %s,", AXIS[C[i]:C[i]]) at screen sx(NUMBER_END + 5), sy(58)
            set label 10 share(d, C[i]) at screen sx(SHARE_END), sy(58) right
            set label 11 sprintf("of the attractor's extent in %s", AXIS[C[i]:C[i]]) at screen sx(SHARE_END + 5), sy(58)
        }
        set label 4 "trajectory 0, from (0, 1, 1)" at screen sx(16), sy(KEY_0) \
            point pt 7 ps 1.5 lc rgb blue offset 1.2, 0 tc rgb blue
        set label 5 "trajectory 1, from (0, 1.000001, 1)" at screen sx(16), sy(KEY_1) \
            point pt 6 ps 2 lc rgb orange offset 1.2, 0 tc rgb orange
        set label 7 "" at screen sx(16), sy(KEY_1) point pt 6 ps 1.7 lc rgb orange
        set label 6 "both, together" at screen sx(WIDTH_PX - 10), sy(KEY_0) right
        # The swatch three pixels wide, as three lines of one.
        do for [o = 0:2] {
            set arrow 2 + o from screen sx(430), sy(KEY_0 + o - 1) to screen sx(480), sy(KEY_0 + o - 1) nohead lc rgb together
        }
        set lmargin at screen sx(10); set rmargin at screen sx(WIDTH_PX - 10)
        set tmargin at screen sy(ATTRACTOR_TOP); set bmargin at screen sy(ATTRACTOR_BOTTOM)
        unset border; unset tics
        set xrange [H_FROM:H_TO]; set yrange [V_FROM:V_TO]
        plot $ATTRACTOR with lines lc rgb shadow_grey, \
            for [o = 0:2] [j=i0:i_split:2] "+" using (H0[j] + (o == 1) * PX):(V0[j] + (o == 2) * PY) \
                with lines lc rgb together, \
            for [o = 0:1] [j=i_split:i:2] "+" using (H1[j] + o * PX):(V1[j]) \
                with lines lc rgb orange, \
            [j=i_split:i:2] "+" using (H0[j]):(V0[j]) with lines lc rgb blue, \
            for [r in "3.8 3.4"] [j=i:i:1] "+" using (H1[j]):(V1[j]) with points pt 6 ps real(r) lc rgb orange, \
            [j=i:i:1] "+" using (H0[j]):(V0[j]) with points pt 7 ps 2 lc rgb blue
        unset label; unset arrow
        # The strips below, drawn up to the cursor.
        n = columns_before(t)
        set xrange [0:70]
        # The frame's time, a mark above the x strip: a line through the
        # strips, moving every frame, would cost the GIF a third more.
        set label 12 "" at t, graph 1 point pt 11 ps 1.2 lc rgb mark_grey offset 0, 0.45
        set lmargin at screen sx(STRIP_LEFT); set rmargin at screen sx(STRIP_RIGHT)
        # No bottom line: the -20 tic's label would sit on it.
        set border 2 lc rgb frame_grey
        set tmargin at screen sy(X_TOP); set bmargin at screen sy(X_BOTTOM)
        set yrange [-22:22]; set ytics -20, 20, 20 nomirror; unset xtics
        set label 1 "x" at screen sx(16), sy((X_TOP + X_BOTTOM) / 2)
        # The strips up to their column n.
        plot $APART using 1:3 every ::0::max(0, 2 * (n - c_apart + 1)) with lines lc rgb orange, \
            "" using 1:2 every ::0::max(0, 2 * (n - c_apart + 1)) with lines lc rgb blue, \
            $ALIKE using 1:2 every ::0::max(0, 2 * min(n, c_apart) - 1) with lines lc rgb together
        unset label
        set border 3 lc rgb frame_grey
        set tmargin at screen sy(SEP_TOP); set bmargin at screen sy(SEP_BOTTOM)
        # The band of rounding tall enough for its words above the axis; the
        # cursor stops at its top, clear of them.
        set yrange [SEP_FROM:SEP_TO]; set ytics ("1e-6" -6, "0.001" -3, "1" 0) nomirror
        set xtics 0, 10, 70 nomirror
        set label 1 "separation" at screen sx(16), sy((SEP_TOP + SEP_BOTTOM) / 2) center rotate by 90
        set label 2 "time" at screen sx(10), sy(SEP_BOTTOM + 13)
        set object 1 rectangle from graph 0, graph 0 to graph 1, first log10(FLOOR) behind fc rgb floor_grey fs solid noborder
        set label 3 "rounding: the table's last digit" at graph 0, first (log10(FLOOR) + SEP_FROM) / 2 offset 1, 0 tc rgb note_grey
        # The moments, ringed once the cursor has passed them.
        # Each ring two pixels wide, as two of one.
        if (marks >= 1) {
            set label 4 "" at t_milli, -3 point pt 6 ps 2 lc rgb black front
            set label 6 "" at t_milli, -3 point pt 6 ps 1.7 lc rgb black front
        }
        if (marks >= 2) {
            set label 5 "" at t_unit, 0 point pt 6 ps 2 lc rgb black front
            set label 7 "" at t_unit, 0 point pt 6 ps 1.7 lc rgb black front
        }
        plot $ABOVE using 1:2 every ::0::max(0, 2 * (n - above_from + 1)) with lines lc rgb separation_grey
        unset label; unset object 1; unset xtics; unset ytics
        unset multiplot
    }
    t_from = SEG_END[s]
    }
    unset output
    if (exists("caption_log")) {
        unset print
    }
    # gd gives each frame its own colours and redraws it whole; gifsicle,
    # where it is on PATH, shares them and keeps only what changes: the same
    # frames and delays in a sixth of the bytes. It writes a file of its own,
    # which replaces the GIF only once gifsicle has finished it, so that a
    # gifsicle that fails or is stopped leaves gd's GIF whole.
    if (strstrt(" " . GPVAL_TERMINALS . " ", " windows ") == 0) {
        # (The redirections are subshells': a low descriptor limit forbids dash's own.)
        system('(command -v gifsicle) >/dev/null 2>&1 || exit 0; f=parting.gif.$$.part; \
    trap ''rm -f -- "$f"; exit 1'' HUP INT QUIT TERM; \
    if (gifsicle -O2 --no-warnings parting.gif -o "$f") >/dev/null 2>&1 && [ -s "$f" ]; \
    then mv -f -- "$f" parting.gif; else rm -f -- "$f"; fi')
    }
    exit
}
# <<< parts/animation.plt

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

# The guide passes through the middle (on the log scale) of the two marks,
# drawn from the band's top to where it would meet the moments' words.
t_mid = (t_milli + t_unit) / 2
guide(t) = sqrt(0.001) * exp(LYAPUNOV * (t - t_mid))
guide_from = t_mid + log(FLOOR / sqrt(0.001)) / LYAPUNOV
guide_to = t_mid + log(20 / sqrt(0.001)) / LYAPUNOV

# Exponents as superscripts, or, where the terminal's fonts place none
# (x11), as plain text.
superscripts = 'power_format = "10^{%L}"; growth_title = "Lyapunov growth, e^{%.3f t}"; floor_title = "up to 5 units of the table''s last digit (10^{-6}): rounding, not the system"'
plain_powers = 'power_format = "1e%L"; growth_title = "Lyapunov growth, exp(%.3f t)"; floor_title = "up to 5 units of the table''s last digit (1e-6): rounding, not the system"'
together_title = t_apart < 0 ? "both, together" : sprintf("both, together to t = %.2f", t_apart)
milli_words = "0.001 at t = %.3f"; unit_words = "1 at t = %.3f"
separation_top = 1e3
# A window's status line reads the pointer against the last plot's axes, the
# separation's log scale, and shows "y = inf" over the upper panel: in a
# window a last, empty plot with no axes leaves it nothing to read.
last_panel = ""
title_font = ",20"
parting_title = "Two Lorenz trajectories that start 0.000001 apart in y"
# The keys' widths past what gnuplot reckons for their words.
upper_key_width = 2; lower_key_width = 2
difference_title = "largest coordinate difference"; rings_title = "first reaches 0.001 and 1"
no_readout = "unset arrow; unset label; unset object; unset key; unset border; unset tics; unset grid; unset xlabel; unset ylabel; unset logscale y; plot [0:1] [0:1] NaN notitle"
# The time axis starts a little before 0, so that the first spike (t = 0.2
# to 0.5) stands clear of the x axis; the band's words start a character in
# from it. Trajectory 0 is drawn over trajectory 1, as in the animation, and
# the key lists them in their order.
# The moments' lines stop at the band, so that they cross none of its words;
# their words stand at the lines' tops, the first left of its line and the
# second right of its own, clear of both lines and of the curves. The
# separation comes from every fourth row, three or four to a pixel of
# parting.png: a row costs gnuplot some 15000 instructions.
parting = "\
set multiplot layout 2, 1 title parting_title font title_font;\
set lmargin 13; set rmargin 4;\
unset logscale y; set xrange [-1.5:70]; set yrange [-22:38];\
set ylabel \"x\"; unset xlabel; set grid; set key at graph 0.01, graph 0.98 left top vertical Left reverse box opaque samplen 2.5 width upper_key_width;\
unset arrow; unset label; unset object;\
set arrow 1 from t_milli, graph 0 to t_milli, graph 1 nohead dt 2 lc rgb mark_grey;\
set arrow 2 from t_unit, graph 0 to t_unit, graph 1 nohead dt 2 lc rgb mark_grey;\
plot \"Twinflux.dat\" every ::0::row_apart using 1:2 with lines lw 2 lc rgb together title together_title,\
     keyentry with lines lw 1.5 lc rgb blue title \"trajectory 0, from (0, 1, 1)\",\
     keyentry with lines lw 1.5 lc rgb orange title \"trajectory 1, from (0, 1.000001, 1)\",\
     \"Twinflux.dat\" every ::row_apart using 1:5 with lines lw 1.5 lc rgb orange notitle,\
     \"\" every ::row_apart using 1:2 with lines lw 1.5 lc rgb blue notitle;\
set logscale y; set format y power_format; set yrange [1e-7:separation_top]; set key at graph 0.99, first 2e-5 right bottom vertical noreverse Right width lower_key_width;\
set ylabel \"separation\"; set xlabel \"time\";\
set arrow 1 from t_milli, first FLOOR to t_milli, graph 1 nohead dt 2 lc rgb mark_grey;\
set arrow 2 from t_unit, first FLOOR to t_unit, graph 1 nohead dt 2 lc rgb mark_grey;\
set label 1 sprintf(milli_words, t_milli) at t_milli, graph 0.93 right offset -0.5, 0 tc rgb mark_grey;\
set label 2 sprintf(unit_words, t_unit) at t_unit, graph 0.93 left offset 0.5, 0 tc rgb mark_grey;\
set object 1 rectangle from graph 0, first 1e-7 to graph 1, first FLOOR behind fc rgb floor_grey fs solid noborder;\
set label 3 floor_title at graph 0, first 7e-7 offset 1, 0 tc rgb mark_grey;\
plot \"Twinflux.dat\" every 4 using 1:(d = separation($2, $3, $4, $5, $6, $7), d > FLOOR ? d : NaN) with lines lw 1.5 lc rgb separation_grey title difference_title,\
     [t=guide_from:guide_to] \"+\" using (t):(guide(t)) with lines dt 3 lw 3 lc rgb guide_purple title sprintf(growth_title, LYAPUNOV),\
     \"+\" using (t_milli):(0.001) with points pt 6 ps 2 lw 2.5 lc rgb black title rings_title,\
     \"+\" using (t_unit):(1) with points pt 6 ps 2 lw 2.5 lc rgb black notitle;\
eval last_panel;\
unset multiplot;\
unset object; set format y; unset logscale y"

# A gnuplot started below only to show the window on Windows draws no file.
problems = ""
if (!exists("showing")) {
    # Where parting.png cannot be written, the animation is drawn all the same.
    unwritable = cannot_write("setting2.plt", "parting.png")
    # And where parting.gif cannot be, no animation starts: the line says why.
    gif_unwritable = cannot_write("setting2.plt", "parting.gif")
    animating = gif_unwritable eq ""
    set terminal pngcairo enhanced size 1200,900 font "Sans,17"
    eval superscripts
    if (unwritable eq "") {
        set output "parting.png"
    }

    # >>> parts/animation_start.plt
    # The animation comes from a gnuplot of its own (this script again, its
    # path the shell's $1), started once parting.png could be opened, so that
    # it runs while parting.png is drawn. Its messages and status are read
    # below: the output ends in a line with its exit status, or the signal
    # that killed it (which the shell itself would report on stderr, outside
    # these messages). The gif terminal reports its frame count on stderr,
    # which is no news; anything else is passed on. A print pipe is gnuplot's
    # one way to start a command without waiting for it, and closing the pipe
    # waits for it; the output goes to a file of mktemp's. With none (or on
    # Windows), the animation runs after parting.png.
    # It is handed the moments found above, which it would read the table again for.
    # It reads no startup file (-d), and GNUTERM, which no picture is drawn on,
    # is not handed on: naming a terminal this gnuplot lacks, it would fail the
    # animation's gnuplot as it starts.
    animation_args = sprintf("-e \"animation=1; moments='%.17g %.17g %.17g %d'\"", t_milli, t_unit, t_apart, row_apart)
    animate = '((unset GNUTERM; exec gnuplot -d ' . animation_args . ' "$1") 2>&1 </dev/null; status=$?; \
    [ $status -le 128 ] || status=SIG$(kill -l $status); printf "\n%s" $status) 2>/dev/null'
    # A file that cannot take a block (a full TMPDIR) is given up for the
    # sequential way. The print pipe's shell removes the file when the script's
    # gnuplot ends before reading it (killed, crashed, interrupted): that one
    # prints "done" before it waits.
    collected = on_windows || !animating ? "" : system('(f=$(mktemp) && if dd if=/dev/zero of="$f" bs=4096 count=1; \
    then echo "$f"; else rm -f -- "$f"; fi) 2>/dev/null')
    if (collected ne "") {
        set print "| set -- " . sh_word(ARG0) . " " . sh_word(collected) \
            . '; trap ''rm -f -- "$2"; exit 1'' HUP INT QUIT TERM; (' . animate . ') >"$2"; \
    read -r said; [ "$said" = done ] || rm -f -- "$2"'
    }
    # <<< parts/animation_start.plt
    if (unwritable eq "") {
        @parting
        set output
    }

    # >>> parts/animation_wait.plt
    # Waits for the animation's gnuplot started above, passes on what it said,
    # and says in "failure" how it failed ("" when it did not). Where none
    # started (parting.gif cannot be written), none failed.
    if (!animating) {
        output = "\n0"
    } else { if (on_windows) {
        # Windows forbids " in a file's name.
        output = system(sprintf('gnuplot %s "%s" 2>&1', animation_args, ARG0))
        output = output . "\n" . GPVAL_SYSTEM_ERRNO
    } else {
        if (collected ne "") {
            print "done"
            unset print
            output = system("set -- " . sh_word(collected) . '; cat -- "$1"; rm -f -- "$1"')
        } else {
            output = system("set -- " . sh_word(ARG0) . "; " . animate)
        }
    } }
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
    # A status that did not arrive (its file could not be written) tells
    # nothing: the picture's bytes decide.
    digits_only(s) = strlen(s) == 0 || (strstrt("0123456789", s[1:1]) > 0 && digits_only(s[2:]))
    failure = status eq "0" || strlen(status) == 0 || !(strstrt(status, "SIG") == 1 || digits_only(status)) ? "" \
        : strstrt(status, "SIG") == 1 ? "its gnuplot was killed by " . status \
        : "its gnuplot exited with status " . status
    # <<< parts/animation_wait.plt
    problems = lines(unwritable, lines(unwritable eq "" ? picture_problems("setting2.plt", "parting.png", "") : "", \
        animating ? picture_problems("setting2.plt", "parting.gif", failure) : gif_unwritable))
    if (on_windows && failure ne "") {
        problems = "setting2.plt: parting.gif was not written completely (" . failure . ")"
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

# On Windows a gnuplot showing a window stays while it is open, and the
# command processor would wait for it: a detached one ("start") shows it.
if (window eq "windows" && !exists("showing")) {
    # Windows forbids " in a file's name; no shell of Windows reads $ or `.
    system(sprintf('start "" wgnuplot -persist -e "showing=1" "%s"', ARG0))
} else {
    if (window ne "") {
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
        eval "set terminal " . window . " enhanced" . (window eq "x11" ? x11_font : window_font) . window_size . (is_window(window) ? parting_place \
            . ' title "twinflux: how the two part"' : "")
        # A redraw (wheel, zoom, a hot key, the toolbar) would show only the last
        # panel of the two. Mouse and hot keys act on gnuplot's current window
        # alone, so a wxt window, whose gnuplot lives on, is left still by making
        # another one current; it is never drawn, so it never opens.
        unset mouse
        last_panel = no_readout
        if (window eq "x11") {
            eval plain_powers
            # At 9x15's width the moments' words take two lines, above the
            # curve in a decade more, and the band's fewer words, to stay
            # inside the panel.
            milli_words = "0.001 at\nt = %.3f"; unit_words = "1 at\nt = %.3f"
            separation_top = 1e4
            floor_title = "rounding: up to 5 units of the last digit (1e-6)"
            # gnuplot_x11 sizes the keys' boxes a little short for 9x15.
            set key height 0.6
        } else {
            eval superscripts
        }
        # Under 800 pixels the moments' words take two lines as x11's, clear
        # of the axis.
        if (window_width < 800) {
            milli_words = "0.001 at\nt = %.3f"; unit_words = "1 at\nt = %.3f"
            separation_top = 1e4
        }
        if (narrow) {
            # A narrow window's smaller text: the band's words fewer, and the
            # lower key's, so that it stays clear of the guide and the first
            # ring; wxt and qt reckon small words wider than they draw them.
            difference_title = "largest difference"; rings_title = "reaches 0.001 and 1"
            if (window eq "x11") {
                growth_title = "Lyapunov, exp(%.3f t)"
                floor_title = "rounding: up to 5 units of 1e-6"
            } else {
                growth_title = "Lyapunov, e^{%.3f t}"
                floor_title = "rounding: up to 5 units of the last digit (10^{-6})"
                upper_key_width = -7; lower_key_width = -1
            }
        }
        title_font = window eq "x11" ? "" : window_title_font
        parting_title = window_title(parting_title)
        # An empty plot opens the window first: a qt window whose first plot
        # is the multiplot may open cut short under a window manager.
        plot [0:1] [0:1] NaN notitle
        @parting
        if (window eq "wxt") {
            set terminal wxt 1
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
