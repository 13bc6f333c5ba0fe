# The animation, parting.gif, drawn by `gnuplot -e animation=1 setting2.plt`,
# which setting2.plt starts itself; the palette, STEP, FLOOR, min, max,
# separation and find_moments come from there. Above, the attractor seen as in
# attractor.png, trajectory 0 a blue dot inside trajectory 1's orange ring,
# each with a short trail; below, x of both against time and their separation
# on a log scale, drawn up to a cursor at the frame's time. Paced by what
# happens: a hold on the start, the together-years in a few frames, a hold on
# each moment that parting.png marks, the parting slowly, the rest fast, and
# a hold on the end. Encoding a frame costs gd some 17 million instructions,
# and every row that gnuplot reads and every point it draws a few thousand,
# so the frames are small and draw little more than a thousand.
# With caption_log set to a file's name, each frame's delay and words are
# written there too, one line a frame, as "delay|time|distance|marks".
if (exists("animation")) {
    # The view of attractor.png (68 degrees about x, 38 about z), projected
    # here so that each frame is a cheap 2D plot.
    CZ = cos(38 * pi / 180); SZ = sin(38 * pi / 180); CX = cos(68 * pi / 180); SX = sin(68 * pi / 180)
    h(x, y) = x * CZ + y * SZ
    v(x, y, z) = (y * CZ - x * SZ) * CX + z * SX
    TRAIL = 100  # rows, half a unit of time
    WIDTH_PX = 680; HEIGHT_PX = 510  # each frame's; its encoding costs as many pixels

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
    # Into a scratch block, as find_moments does, not through stats.
    i = 0
    set table $SCRATCH
    plot "Twinflux.dat" using (i = int($0) + 1, \
        H0[i] = h($2, $3), V0[i] = v($2, $3, $4), H1[i] = h($5, $6), V1[i] = v($5, $6, $7), \
        X0[i] = $2, X1[i] = $5, D[i] = separation($2, $3, $4, $5, $6, $7), \
        C[i] = widest($2, $3, $4, $5, $6, $7), extend(1, $2), extend(2, $3), extend(3, $4), \
        moments_last < 0 && D[i] >= 1 ? moments_last = 2 * i - 1 : 0):(0) every 2::1::(2 * N - 1) with table if (0)
    unset table
    N = i
    if (!exists("moments")) {
        @find_moments
    }
    # Segments of the run: each is (end time, frames, delay in 1/100 s, the
    # delay of its last frame), its frames spread evenly from the previous
    # segment's end. The first is the start alone; two end on the moments.
    array SEG_END[6] = [0, 16, t_milli, t_unit, 30, @TWINFLUX_T_END@]
    array SEG_FRAMES[6] = [1, 8, 5, 33, 30, 8]
    array SEG_DELAY[6] = [200, 25, 12, 10, 10, 25]
    array SEG_LAST[6] = [200, 25, 100, 100, 10, 300]
    # Each frame reads what it draws from a datablock, which costs gnuplot less
    # than evaluating the arrays again, and every row it reads costs a few
    # thousand instructions, so the blocks hold no more than each picture needs.
    # The grey attractor behind: trajectory 0 from t = 12 to 27, without the
    # points that a straight line past them would miss by under a pixel (HS and
    # VS pixels to the unit, as the frame below draws it).
    HS = 0.96 * WIDTH_PX / 60; VS = 0.44 * HEIGHT_PX / 54; TOL = 1.0
    off_line(m, a, e) = abs(((H0[m] - H0[a]) * (V0[e] - V0[a]) - (V0[m] - V0[a]) * (H0[e] - H0[a])) * HS * VS) \
        / sqrt(((H0[e] - H0[a]) * HS) ** 2 + ((V0[e] - V0[a]) * VS) ** 2 + 1e-9) > TOL
    # Whether the line from entry a to entry e misses one of m .. e - 1.
    misses(m, a, e) = m < e && (off_line(m, a, e) || misses(m + 1, a, e))
    behind_to = int(min(27 / (2 * STEP), N)); behind_from = int(min(12 / (2 * STEP), behind_to / 2))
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
    # The strips, a row for every STRIP entries, k = 0, 1 ... for entry
    # 1 + STRIP k: x once as the together line up to k_apart, the first row at
    # or after row_apart (entry i holds the table's row 2i - 1, counted from
    # 0), then x of both from there; the separation's log10 above the floor,
    # from the first time it is.
    STRIP = 14
    K = int((N - 1) / STRIP)
    entry(k) = 1 + STRIP * k
    i_apart = int(row_apart / 2) + 1
    k_apart = min(K, int(ceil((i_apart - 1) / (1.0 * STRIP))))
    above_from = -1
    set table $SCRATCH
    plot sample [k=0:K:1] "+" using (above_from < 0 && D[entry(k)] > FLOOR ? above_from = k : 0):(0) with table
    above_from = above_from < 0 ? K + 1 : above_from
    # $APART and $ABOVE start with an empty row (k = k_apart - 1 and
    # above_from - 1), which a frame before their first reads alone.
    set table $APART
    plot sample [k=k_apart - 1:K:1] "+" using (2 * STEP * entry(k)) \
        :(k < k_apart ? NaN : X0[entry(k)]):(k < k_apart ? NaN : X1[entry(k)]) with table
    set table $ALIKE
    plot sample [k=0:k_apart:1] "+" using (2 * STEP * entry(k)):(X0[entry(k)]) with table
    set table $ABOVE
    plot sample [k=above_from - 1:K:1] "+" using (2 * STEP * entry(k)) \
        :(k < above_from || D[entry(k)] <= FLOOR ? NaN : log10(D[entry(k)])) with table
    unset table
    undefine $SCRATCH
    # A pixel in the attractor's units, for lines two pixels wide drawn as
    # three of one: gd draws a wider line through a brush, at some three
    # thousand instructions a pixel.
    PX = 1 / HS; PY = 1 / VS
    # The distance in words: three significant digits, down to the table's
    # last digit.
    distance(d) = sprintf(sprintf("%%.%df", max(0, min(6, 2 - floor(log10(d))))), d)
    # The difference against the same coordinate's extent.
    AXIS = "xyz"
    share(d, k) = d / (HI[k] - LO[k]) >= 0.01 ? sprintf("%.0f %%", 100 * d / (HI[k] - LO[k])) : "under 1 %"
    if (exists("caption_log")) {
        set print caption_log
    }

    # gd's own bitmap font: a TrueType label costs a frame more than all its lines.
    eval sprintf("set terminal gif animate noenhanced delay 8 loop 0 size %d,%d giant", WIDTH_PX, HEIGHT_PX)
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
        time_words = s == 1 ? "t = 0, the start" : moment ne "" \
            ? sprintf("t = %.3f: apart by %s for the first time", SEG_END[s], moment) : sprintf("t = %.3f", t_row)
        d = i == 0 ? 0.000001 : D[i]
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
        i0 = i > TRAIL / 2 ? i - TRAIL / 2 : 2 - i % 2
        # The trails as one line in the together colour up to i_apart.
        i_split = i < i_apart ? i : i0 > i_apart ? i0 : i_apart + (i - i_apart) % 2
        set multiplot
        set label 1 "Two Lorenz trajectories: the same equations, starts 0.000001 apart in y" at screen 0.02, 0.96
        set label 2 time_words at screen 0.02, 0.91
        set label 3 distance_words at screen 0.02, 0.865
        set label 4 "trajectory 0, from (0, 1, 1)" at screen 0.02, 0.455 \
            point pt 7 ps 1.5 lc rgb blue offset 1.5, 0 tc rgb blue
        set label 5 "trajectory 1, from (0, 1.000001, 1)" at screen 0.02, 0.415 \
            point pt 6 ps 2 lc rgb orange offset 1.5, 0 tc rgb orange
        set label 7 "" at screen 0.02, 0.415 point pt 6 ps 1.7 lc rgb orange
        set label 6 "both, together" at screen 0.98, 0.435 right
        # The swatch three pixels wide, as three lines of one.
        do for [o = 0:2] {
            set arrow 2 + o from screen 0.68, 0.435 + (o - 1.0) / HEIGHT_PX to screen 0.76, 0.435 + (o - 1.0) / HEIGHT_PX \
                nohead lc rgb together
        }
        set lmargin at screen 0.02; set rmargin at screen 0.98
        set tmargin at screen 0.865; set bmargin at screen 0.425
        unset border; unset tics
        set xrange [-30:30]; set yrange [-4:50]
        plot $ATTRACTOR with lines lc rgb shadow_grey, \
            for [o = 0:2] [j=i0:i_split:2] "+" using (H0[j] + (o == 1) * PX):(V0[j] + (o == 2) * PY) \
                with lines lc rgb together, \
            for [o = 0:2] [j=i_split:i:2] "+" using (H1[j] + (o == 1) * PX):(V1[j] + (o == 2) * PY) \
                with lines lc rgb orange, \
            [j=i_split:i:2] "+" using (H0[j]):(V0[j]) with lines lc rgb blue, \
            for [r in "3.9 3.6 3.3"] [j=i:i:1] "+" using (H1[j]):(V1[j]) with points pt 6 ps real(r) lc rgb orange, \
            [j=i:i:1] "+" using (H0[j]):(V0[j]) with points pt 7 ps 2 lc rgb blue
        unset label; unset arrow
        # The strips below, drawn up to the cursor.
        n = int((t / (2 * STEP) - 1) / STRIP)
        set xrange [0:@TWINFLUX_T_END@]
        set arrow 1 from t, graph 0 to t, graph 1 nohead lc rgb mark_grey front
        set lmargin at screen 0.12; set rmargin at screen 0.97
        # No bottom line: the -20 tic's label would sit on it.
        set border 2 lc rgb frame_grey
        set tmargin at screen 0.38; set bmargin at screen 0.24
        set yrange [-22:22]; set ytics -20, 20, 20 nomirror; unset xtics
        set label 1 "x" at screen 0.03, screen 0.31
        # The strips up to their row n.
        plot $APART using 1:3 every ::0::max(0, n - k_apart + 1) with lines lc rgb orange, \
            "" using 1:2 every ::0::max(0, n - k_apart + 1) with lines lc rgb blue, \
            $ALIKE using 1:2 every ::0::min(n, k_apart) with lines lc rgb together
        unset label
        set border 3 lc rgb frame_grey
        set tmargin at screen 0.21; set bmargin at screen 0.08
        # The band of rounding tall enough for its words above the axis.
        set yrange [-8.2:1.5]; set ytics ("1e-6" -6, "0.001" -3, "1" 0) nomirror
        set xtics 0, 10, @TWINFLUX_T_END@ nomirror
        set label 1 "apart" at screen 0.02, screen 0.225
        set label 2 "time" at screen 0.97, screen 0.02 right
        set object 1 rectangle from graph 0, graph 0 to graph 1, first log10(FLOOR) behind fc rgb floor_grey
        set label 3 "rounding: the table's last digit" at graph 0.25, first (log10(FLOOR) - 8.2) / 2 tc rgb note_grey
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
        plot $ABOVE using 1:2 every ::0::max(0, n - above_from + 1) with lines lc rgb separation_grey
        unset label; unset object 1; unset arrow 1; unset xtics; unset ytics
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
