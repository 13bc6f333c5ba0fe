# Where the two windows go and how large they are, from the screen they open
# on: its work area (the root window's _NET_WORKAREA, short of the panels of
# the window manager that sets it; else the root window's size), read with
# x11-utils' xprop and xwininfo, or a 1366x768 laptop's screen where neither
# answers (Windows, Wayland alone). Each window takes half the area, the
# attractor's the left (or upper) and the parting's the right (or lower):
# side by side, or one above the other where that leaves each picture more
# room (a screen taller than wide). window_size is the plot's, inside a
# frame, a title bar, a toolbar and a status line (112 pixels in all).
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
area_width = int(word(area, 3)); area_height = int(word(area, 4))
# The side of a picture of about 4:3 that a half of w x h holds.
room(w, h) = min(w - 16, (h - 112) / 0.92)
stacked = room(area_width, area_height / 2) > room(area_width / 2, area_height)
half_width = stacked ? area_width : area_width / 2
half_height = stacked ? area_height / 2 : area_height
window_width = max(64, min(1000, half_width - 16))
# A window under 552 pixels wide is drawn taller than wide where the area
# allows, up to 552 pixels high: the parting's two panels keep their words
# apart and the attractor's key fits below it.
window_height = max(48, min(half_height - 112, \
    max(int(0.92 * window_width), min(int(1.3 * window_width), 552))))
window_size = sprintf(" size %d,%d", window_width, window_height)
attractor_place = sprintf(" position %d,%d", area_x, area_y)
parting_place = stacked ? sprintf(" position %d,%d", area_x, area_y + half_height) \
    : sprintf(" position %d,%d", area_x + half_width, area_y)
# Text sized to the window: in one under 560 pixels wide, smaller, and each
# title in two lines (broken at the first space from its middle on).
narrow = window_width < 560
window_font = narrow ? ' font "Sans,8"' : ""
window_title_font = narrow ? ",10" : ",13"
fold_at(s, i) = i >= strlen(s) ? 0 : s[i:i] eq " " ? i : fold_at(s, i + 1)
folded(s) = (fold_i = fold_at(s, strlen(s) / 2), fold_i == 0 ? s : s[1:fold_i - 1] . "\n" . s[fold_i + 1:])
window_title(s) = narrow ? folded(s) : s
# x11's own default font draws a period as a comma ("1,000001"); of the X
# server's fonts (xfonts-base) 9x15 draws it round, and 6x13 in a narrow window.
x11_font = narrow ? ' font "6x13"' : ' font "9x15"'
