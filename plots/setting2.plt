# How the two trajectories of Twinflux.dat part: x against time for both, and
# below it their separation on a logarithmic scale, with the times where it
# first reaches 0.001 and 1 and a guide line for growth at the Lorenz
# system's largest Lyapunov exponent. Writes parting.png; where gnuplot can
# open a window, shows it there too.

set encoding utf8
LYAPUNOV = 0.906  # per unit of time

# Separation: the largest difference of a coordinate between the trajectories.
max(a, b) = a > b ? a : b
separation(x0, y0, z0, x1, y1, z1) = max(abs(x1 - x0), max(abs(y1 - y0), abs(z1 - z0)))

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

set terminal pngcairo enhanced size 1200,900 font "Sans,11"
set output "parting.png"
@parting
set output

# A window as well, on a display gnuplot can draw on; -persist keeps it open.
# gnuplot -e 'window="qt"' picks the window's terminal by hand.
if (!exists("window")) {
    terminals = " " . GPVAL_TERMINALS . " "
    window = strstrt(terminals, " windows ") > 0 ? "windows" \
        : strstrt(terminals, " qt ") > 0 ? "qt" \
        : strstrt(terminals, " wxt ") > 0 ? "wxt" \
        : strstrt(terminals, " x11 ") > 0 ? "x11" : ""
    if (window ne "" && window ne "windows") {
        if (strlen(system("printf %s \"$DISPLAY$WAYLAND_DISPLAY\"")) == 0) {
            window = ""
        }
    }
}
if (window ne "") {
    eval "set terminal " . window . " enhanced size 1000,750"
    @parting
}
