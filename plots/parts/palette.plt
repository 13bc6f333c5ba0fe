# The pictures' colours, one name each, so that the same thing looks the same
# in attractor.png, parting.png, parting.gif and the windows. The two
# trajectories and "both together" differ in lightness as well as hue (in
# grey by Rec. 709's luma @TWINFLUX_LUMA_trajectory0@ %, @TWINFLUX_LUMA_trajectory1@ % and @TWINFLUX_LUMA_together@ %), so that they stay apart in a black and
# white print and to eyes that do not tell red from green; nothing is drawn
# see-through, which x11 cannot draw.
#: (Not copied: the lines, one a role, are written after these by
#: plots/assemble.cmake from the records in web/shared/roles.js, which also
#: writes each @TWINFLUX_LUMA_<role>@ from that role's colour.)
