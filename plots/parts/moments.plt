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
