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
    # rows, t = @TWINFLUX_STEP@ to @TWINFLUX_T_END@) read once, up to t = @TWINFLUX_T_END@, into arrays whose entry
    # i holds the states at time 2i STEP (the table's row 2i - 1); N of them.
    # Its first row 1 apart bounds the pass that finds the moments.
    N = int(@TWINFLUX_T_END@ / (2 * STEP) + 0.5)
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
    col_of(i) = min(COLS, int(2 * STEP * i * COLS / (1.0 * @TWINFLUX_T_END@)) + 1)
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
    array SEG_END[5] = [0, 16, t_milli, t_unit, @TWINFLUX_T_END@]
    array SEG_FRAMES[5] = [1, 8, 5, 28, max(1, int((@TWINFLUX_T_END@ - t_unit) / AFTER_STEP + 0.5))]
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
    column_time(k) = (1.0 * @TWINFLUX_T_END@) * (int(k / 2) + 0.5) / COLS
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
    columns_before(t) = int(t * COLS / (1.0 * @TWINFLUX_T_END@) + 1e-9)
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
        set xrange [0:@TWINFLUX_T_END@]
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
        set xtics 0, 10, @TWINFLUX_T_END@ nomirror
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
