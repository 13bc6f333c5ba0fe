# The Lorenz attractor as both trajectories of Twinflux.dat trace it.
# Writes attractor.png; where gnuplot can open a window, shows it there too.

set encoding utf8
set title "The Lorenz attractor, traced from two starting points 0.000001 apart in y" font ",14"
set xlabel "x"
set ylabel "y"
set zlabel "z" rotate parallel
set view 68, 38, 1, 1.1
set xyplane 0
set grid
set key top left box opaque samplen 3 spacing 1.3
set border 4095 lc rgb "#808080"

# Semi-transparent, so that where the two coincide both stay visible.
plot_attractor = 'splot "Twinflux.dat" using 2:3:4 with lines lw 1.2 lc rgb "#601f5fbf" title "trajectory 0, from (0, 1, 1)", "" using 5:6:7 with lines lw 1.2 lc rgb "#60d9381e" title "trajectory 1, from (0, 1.000001, 1)"'

set terminal pngcairo size 1200,900 font "Sans,11"
set output "attractor.png"
@plot_attractor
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
    eval "set terminal " . window . " size 1000,750"
    @plot_attractor
}
