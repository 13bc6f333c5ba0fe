# Where the two windows go and how large they are, from the screen they open
# on: its work area (the root window's _NET_WORKAREA, short of the panels of
# the window manager that sets it; else the root window's size), read with
# x11-utils' xprop and xwininfo, or a 1366x768 laptop's screen where neither
# answers (Windows, Wayland alone). Each window takes half the area's width,
# the attractor's the left and the parting's the right; window_size is the
# plot's, inside a frame, a title bar, a toolbar and a status line.
area = window eq "windows" ? "" : system("(xprop -root -notype _NET_WORKAREA 2>/dev/null \
    | sed -n 's/^[^=]*= *\\([0-9]*\\), *\\([0-9]*\\), *\\([0-9]*\\), *\\([0-9]*\\).*/\\1 \\2 \\3 \\4/p'; \
    xwininfo -root 2>/dev/null | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { if (w) print 0, 0, w, h }') | sed -n 1p")
area = words(area) == 4 ? area : "0 0 1366 768"
area_x = int(word(area, 1)); area_y = int(word(area, 2))
half_width = int(word(area, 3)) / 2
window_width = min(1000, half_width - 16)
window_height = min(int(word(area, 4)) - 112, int(0.92 * window_width))
window_size = sprintf(" size %d,%d", window_width, window_height)
attractor_place = sprintf(" position %d,%d", area_x, area_y)
parting_place = sprintf(" position %d,%d", area_x + half_width, area_y)
# x11's own default font draws a period as a comma ("1,000001"); of the X
# server's fonts (xfonts-base) 9x15 draws it round.
x11_font = ' font "9x15"'
