# The Lorenz attractor as both trajectories of Twinflux.dat trace it.
# Writes attractor.png; where a display answers, also shows it in a window
# that can still be rotated with the mouse after gnuplot has returned.
# gnuplot -e 'window="wxt"' setting.plt picks the window's terminal by hand
# (window="" for none).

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

# A background gnuplot started below to hold a qt or x11 window draws no file.
if (!exists("holding")) {
    set terminal pngcairo size 1200,900 font "Sans,11"
    set output "attractor.png"
    @plot_attractor
    set output
}

# Which display servers answer: "x" for X, "w" for Wayland. Only the socket
# or port is tried, so a stale DISPLAY costs a second at most, instead of the
# minute a window terminal spends trying to reach it.
live_displays = '\
case "$DISPLAY" in \
/*) [ -S "$DISPLAY" ] && printf x ;; \
:*|unix:*) n=${DISPLAY#*:}; n=${n%%.*}; [ -S "/tmp/.X11-unix/X$n" ] && printf x ;; \
?*:*) n=${DISPLAY##*:}; n=${n%%.*}; case "$n" in ""|*[!0-9]*) ;; \
  *) timeout 1 bash -c ''exec 3<>"/dev/tcp/$0/$1"'' "${DISPLAY%:*}" $((6000 + n)) 2>/dev/null && printf x ;; esac ;; \
esac; \
case "$WAYLAND_DISPLAY" in \
"") ;; /*) [ -S "$WAYLAND_DISPLAY" ] && printf w ;; \
*) [ -n "$XDG_RUNTIME_DIR" ] && [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && printf w ;; \
esac'

# wxt first: under -persist its window keeps a live gnuplot behind it.
if (!exists("window")) {
    terminals = " " . GPVAL_TERMINALS . " "
    has(name) = strstrt(terminals, " " . name . " ") > 0
    window = has("windows") ? "windows" : ""
    if (window eq "" && (has("wxt") || has("qt") || has("x11"))) {
        live = system(live_displays)
        window = has("wxt") && strlen(live) > 0 ? "wxt" \
            : has("qt") && strstrt(live, "x") > 0 ? "qt" \
            : has("x11") && strstrt(live, "x") > 0 ? "x11" : ""
    }
}
is_window(name) = name eq "wxt" || name eq "qt" || name eq "x11" || name eq "windows"

# A qt or x11 window outlives gnuplot under -persist, but no longer rotates:
# a gnuplot of its own in the background keeps it live until it is closed.
if ((window eq "qt" || window eq "x11") && !exists("holding")) {
    system(sprintf("gnuplot -e \"window='%s'; holding=1\" \"%s\" </dev/null >/dev/null 2>&1 &", window, ARG0))
} else {
    if (window ne "") {
        eval "set terminal " . window . " size 1000,750" \
            . (is_window(window) ? ' title "twinflux: the attractor (drag to rotate)"' : "")
        @plot_attractor
        if (exists("holding")) {
            pause mouse close
        }
    }
}
