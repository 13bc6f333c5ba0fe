# The pictures' colours, one name each, so that the same thing looks the same
# in attractor.png, parting.png, parting.gif and the windows.
blue = "#1f5fbf"             # trajectory 0
red = "#d9381e"              # trajectory 1
together = "#964f61"         # both where they coincide: red over blue
black = "#000000"            # the common start
frame_grey = "#808080"       # borders
mark_grey = "#606060"        # the parting's marks and their words, the frame's time
floor_grey = "#e4e4e4"       # the band of rounding below the floor
separation_grey = "#303030"  # the separation
guide_green = "#2a9d3a"      # growth at the largest Lyapunov exponent
shadow_grey = "#d0d0d0"      # the attractor behind the animation's dots
note_grey = "#707070"        # the animation's words on the band of rounding
