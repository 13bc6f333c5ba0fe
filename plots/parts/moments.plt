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
t_milli = -1; t_unit = -1; t_apart = -1; row_apart = -1
stats "Twinflux.dat" using (d = separation($2, $3, $4, $5, $6, $7), \
    t_milli < 0 && d >= 0.001 ? t_milli = $1 : 0, \
    t_unit < 0 && d >= 1 ? t_unit = $1 : 0, \
    row_apart < 0 && d >= APART ? (row_apart = $0, t_apart = $1) : 0, d) nooutput
rows = STATS_records
row_apart = row_apart < 0 ? rows - 1 : row_apart
