# The pictures' colours, one name each, so that the same thing looks the same
# in attractor.png, parting.png, parting.gif and the windows. The two
# trajectories and "both together" differ in lightness as well as hue (in
# grey by Rec. 709's luma 32 %, 52 % and 13 %), so that they stay apart in a black and
# white print and to eyes that do not tell red from green; nothing is drawn
# see-through, which x11 cannot draw.
blue = "#0060b0"             # trajectory 0
orange = "#e07800"           # trajectory 1
together = "#202020"         # both, where they still look as one line
black = "#000000"            # the common start, the moments' rings
frame_grey = "#808080"       # borders
mark_grey = "#606060"        # the moments' lines and their words, the frame's time
floor_grey = "#e4e4e4"       # the band of rounding below the floor
separation_grey = "#404040"  # the separation
guide_purple = "#8a3fc0"     # growth at the largest Lyapunov exponent
shadow_grey = "#d0d0d0"      # the attractor behind the animation's dots
note_grey = "#606060"        # the animation's words on the band of rounding
