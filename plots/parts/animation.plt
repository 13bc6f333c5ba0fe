# The animation, parting.gif, drawn by `gnuplot -e animation=1 setting2.plt`,
# which setting2.plt starts itself; the palette, STEP, FLOOR, min, max and
# separation come from there. Above, the attractor seen as in attractor.png,
# trajectory 0 a blue dot inside trajectory 1's red ring, each with a short
# trail; below, x of both against time and their separation on a log scale,
# drawn up to a cursor at the frame's time. Paced by what happens: a hold on
# the start, the twenty together-years in a few frames, the parting (t 16 to
# 30) slowly, the rest fast, and a hold on the end. Encoding a frame costs gd
# some 17 million instructions, and every row that gnuplot reads and every
# point it draws a few thousand, so the frames are small and draw little more
# than a thousand.
if (exists("animation")) {
    # Segments of the run: each is (end time, frames, delay in 1/100 s), and
    # its frames are spread evenly from the previous segment's end.
    array SEG_END[5] = [0, 16, 20, 30, 70]
    array SEG_FRAMES[5] = [1, 8, 8, 60, 8]
    array SEG_DELAY[5] = [200, 25, 12, 10, 25]
    END_HOLD = 300  # the last frame's delay
    # The view of attractor.png (68 degrees about x, 38 about z), projected
    # here so that each frame is a cheap 2D plot.
    CZ = cos(38 * pi / 180); SZ = sin(38 * pi / 180); CX = cos(68 * pi / 180); SX = sin(68 * pi / 180)
    h(x, y) = x * CZ + y * SZ
    v(x, y, z) = (y * CZ - x * SZ) * CX + z * SX
    WIDTH = 40  # the attractor's extent in x, for the distance's sense
    TRAIL = 100  # rows, half a unit of time
    WIDTH_PX = 680; HEIGHT_PX = 510  # each frame's; its encoding costs as many pixels

    # Every other row is enough for a dot and its trail: the table (14000
    # rows, t = 0.005 to 70) read once, up to t = 70, into arrays whose entry
    # i holds the states at time 2i STEP; N of them.
    N = int(70 / (2 * STEP) + 0.5)
    array H0[N]; array V0[N]; array H1[N]; array V1[N]; array D[N]; array X0[N]; array X1[N]
    stats "Twinflux.dat" using (i = int($0) + 1, \
        H0[i] = h($2, $3), V0[i] = v($2, $3, $4), H1[i] = h($5, $6), V1[i] = v($5, $6, $7), \
        X0[i] = $2, X1[i] = $5, D[i] = separation($2, $3, $4, $5, $6, $7)) every 2::1::(2 * N - 1) nooutput
    N = STATS_records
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
    # 1 + STRIP k: x of both from just before they first look apart (further
    # than 0.3 of 44, a pixel); x once more where they look alike, up to the
    # last time they do; the separation's log10 above the floor, from the first
    # time it is.
    STRIP = 14
    K = int((N - 1) / STRIP)
    entry(k) = 1 + STRIP * k
    alike(k) = abs(X1[entry(k)] - X0[entry(k)]) < 0.3
    apart_from = -1; alike_to = 0; above_from = -1
    set table $SCRATCH
    plot sample [k=0:K:1] "+" using (alike(k) ? alike_to = k : apart_from < 0 ? apart_from = k : 0, \
        above_from < 0 && D[entry(k)] > FLOOR ? above_from = k : 0):(0) with table
    apart_from = apart_from < 1 ? 0 : apart_from - 1
    above_from = above_from < 0 ? K + 1 : above_from
    # $APART and $ABOVE start with an empty row (k = apart_from - 1 and
    # above_from - 1), which a frame before their first reads alone.
    set table $APART
    plot sample [k=apart_from - 1:K:1] "+" using (2 * STEP * entry(k)) \
        :(k < apart_from ? NaN : X0[entry(k)]):(k < apart_from ? NaN : X1[entry(k)]) with table
    set table $ALIKE
    plot sample [k=0:alike_to:1] "+" using (2 * STEP * entry(k)):(alike(k) ? X0[entry(k)] : NaN) with table
    set table $ABOVE
    plot sample [k=above_from - 1:K:1] "+" using (2 * STEP * entry(k)) \
        :(k < above_from || D[entry(k)] <= FLOOR ? NaN : log10(D[entry(k)])) with table
    unset table
    undefine $SCRATCH
    # A pixel in the attractor's units, for lines two pixels wide drawn as
    # three of one: gd draws a wider line through a brush, at some three
    # thousand instructions a pixel.
    PX = 1 / HS; PY = 1 / VS

    # gd's own bitmap font: a TrueType label costs a frame more than all its lines.
    eval sprintf("set terminal gif animate noenhanced delay 8 loop 0 size %d,%d giant", WIDTH_PX, HEIGHT_PX)
    set output "parting.gif"
    unset key
    set style fill solid 1 noborder
    t_from = 0
    do for [s = 1:|SEG_END|] {
    do for [k = 1:SEG_FRAMES[s]] {
        final_frame = s == |SEG_END| && k == SEG_FRAMES[s]
        t_frame = t_from + (SEG_END[s] - t_from) * k / (1.0 * SEG_FRAMES[s])
        eval sprintf("set termoption delay %d", final_frame ? END_HOLD : SEG_DELAY[s])
        # The kept row nearest t_frame: row 2i holds the states at time 2i STEP.
        i = int(t_frame / (2 * STEP) + 0.5)
        i = i < 1 ? 1 : i > N ? N : i
        t = 2 * i * STEP
        i0 = i > TRAIL / 2 ? i - TRAIL / 2 : 1
        d = D[i]
        set multiplot
        set label 1 "Two Lorenz trajectories: the same equations, starts 0.000001 apart in y" at screen 0.02, 0.96
        set label 2 sprintf("t = %.2f", t) at screen 0.02, 0.91
        set label 3 d <= FLOOR ? "apart by 0.000005 or less, the table's last digit" \
            : sprintf("apart by %s, %s of the attractor's width", \
                sprintf(sprintf("%%.%df", max(0, min(6, 2 - floor(log10(d))))), d), \
                d / WIDTH >= 0.01 ? sprintf("%.0f %%", 100 * d / WIDTH) : "under 1 %") at screen 0.02, 0.865
        set label 4 "trajectory 0, from (0, 1, 1)" at screen 0.02, 0.455 \
            point pt 7 ps 1.5 lc rgb blue offset 1.5, 0 tc rgb blue
        set label 5 "trajectory 1, from (0, 1.000001, 1)" at screen 0.02, 0.415 \
            point pt 6 ps 2 lc rgb red offset 1.5, 0 tc rgb red
        set label 7 "" at screen 0.02, 0.415 point pt 6 ps 1.7 lc rgb red
        set label 6 "this colour below: both together" at screen 0.98, 0.415 right tc rgb together
        set lmargin at screen 0.02; set rmargin at screen 0.98
        set tmargin at screen 0.865; set bmargin at screen 0.425
        unset border; unset tics
        set xrange [-30:30]; set yrange [-4:50]
        plot $ATTRACTOR with lines lc rgb shadow_grey, \
            for [o = 0:2] [j=i0:i:1] "+" using (H1[j] + (o == 1) * PX):(V1[j] + (o == 2) * PY) \
                with lines lc rgb red, \
            [j=i0:i:1] "+" using (H0[j]):(V0[j]) with lines lc rgb blue, \
            for [r in "3.9 3.6 3.3"] [j=i:i:1] "+" using (H1[j]):(V1[j]) with points pt 6 ps real(r) lc rgb red, \
            [j=i:i:1] "+" using (H0[j]):(V0[j]) with points pt 7 ps 2 lc rgb blue
        unset label
        # The strips below, drawn up to the cursor.
        n = int((t / (2 * STEP) - 1) / STRIP)
        set border 3 lc rgb frame_grey
        set xrange [0:70]
        set arrow 1 from t, graph 0 to t, graph 1 nohead lc rgb mark_grey front
        set lmargin at screen 0.12; set rmargin at screen 0.97
        set tmargin at screen 0.38; set bmargin at screen 0.24
        set yrange [-22:22]; set ytics -20, 20, 20 nomirror; unset xtics
        set label 1 "x" at screen 0.03, screen 0.31
        # The strips up to their row n.
        plot $APART using 1:3 every ::0::max(0, n - apart_from + 1) with lines lc rgb red, \
            "" using 1:2 every ::0::max(0, n - apart_from + 1) with lines lc rgb blue, \
            $ALIKE using 1:2 every ::0::min(n, alike_to) with lines lc rgb together
        unset label
        set tmargin at screen 0.21; set bmargin at screen 0.08
        set yrange [-7:2]; set ytics ("1e-6" -6, "0.001" -3, "1" 0) nomirror
        set xtics 0, 10, 70 nomirror
        set label 1 "apart" at screen 0.02, screen 0.225
        set label 2 "time" at screen 0.97, screen 0.02 right
        set object 1 rectangle from graph 0, graph 0 to graph 1, first log10(FLOOR) behind fc rgb floor_grey
        set label 3 "rounding: the table's last digit" at graph 0.01, first -6.6 tc rgb note_grey
        plot $ABOVE using 1:2 every ::0::max(0, n - above_from + 1) with lines lc rgb separation_grey
        unset label; unset object 1; unset arrow 1; unset xtics; unset ytics
        unset multiplot
    }
    t_from = SEG_END[s]
    }
    unset output
    exit
}
