# The animation comes from a gnuplot of its own (this script again, its
# path the shell's $1), started once parting.png could be opened, so that
# it runs while parting.png is drawn. Its messages and status are read
# below: the output ends in a line with its exit status, or the signal
# that killed it (which the shell itself would report on stderr, outside
# these messages). The gif terminal reports its frame count on stderr,
# which is no news; anything else is passed on. A print pipe is gnuplot's
# one way to start a command without waiting for it, and closing the pipe
# waits for it; the output goes to a file of mktemp's. With none (or on
# Windows), the animation runs after parting.png.
# It is handed the moments found above, which it would read the table again for.
# It reads no startup file (-d), and GNUTERM, which no picture is drawn on,
# is not handed on: naming a terminal this gnuplot lacks, it would fail the
# animation's gnuplot as it starts.
animation_args = sprintf("-e \"animation=1; moments='%.17g %.17g %.17g %d'\"", t_milli, t_unit, t_apart, row_apart)
animate = '((unset GNUTERM; exec gnuplot -d ' . animation_args . ' "$1") 2>&1 </dev/null; status=$?; \
[ $status -le 128 ] || status=SIG$(kill -l $status); printf "\n%s" $status) 2>/dev/null'
# A file that cannot take a block (a full TMPDIR) is given up for the
# sequential way. The print pipe's shell removes the file when the script's
# gnuplot ends before reading it (killed, crashed, interrupted): that one
# prints "done" before it waits.
collected = on_windows || !animating ? "" : system('(f=$(mktemp) && if dd if=/dev/zero of="$f" bs=4096 count=1; \
then echo "$f"; else rm -f -- "$f"; fi) 2>/dev/null')
if (collected ne "") {
    set print "| set -- " . sh_word(ARG0) . " " . sh_word(collected) \
        . '; trap ''rm -f -- "$2"; exit 1'' HUP INT QUIT TERM; (' . animate . ') >"$2"; \
read -r said; [ "$said" = done ] || rm -f -- "$2"'
}
