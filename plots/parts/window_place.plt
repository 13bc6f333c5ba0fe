# Where the two windows go and how large they are, from the screen they open
# on: its work area (the root window's _NET_WORKAREA, short of the panels of
# the window manager that sets it; else the root window's size), read with
# x11-utils' xprop and xwininfo, or a 1366x768 laptop's screen where neither
# answers (Windows, Wayland alone). Each window takes half the area's width,
# the attractor's the left and the parting's the right; window_size is the
# plot's, inside a frame, a title bar, a toolbar and a status line.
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
half_width = int(word(area, 3)) / 2
window_width = max(64, min(1000, half_width - 16))
window_height = max(48, min(int(word(area, 4)) - 112, int(0.92 * window_width)))
window_size = sprintf(" size %d,%d", window_width, window_height)
attractor_place = sprintf(" position %d,%d", area_x, area_y)
parting_place = sprintf(" position %d,%d", area_x + half_width, area_y)
# x11's own default font draws a period as a comma ("1,000001"); of the X
# server's fonts (xfonts-base) 9x15 draws it round.
x11_font = ' font "9x15"'
