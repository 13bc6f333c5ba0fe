# The picture checks: whether each picture a script wrote is there and whole.
# Needs nothing defined before it.
on_windows = strstrt(" " . GPVAL_TERMINALS . " ", " windows ") > 0

# A value as one word for the shell, so that no character of it is run:
# inside single quotes nothing is special, and a quote is written '\''.
sh_quoted(s) = (quote_at = strstrt(s, "'"), quote_at == 0 ? s \
    : s[1:quote_at - 1] . "'\\''" . sh_quoted(s[quote_at + 1:]))
sh_word(s) = "'" . sh_quoted(s) . "'"

# Run after "set -- <script> <picture> <reason> ...": one line per picture
# that is missing or cut short (a PNG ends in its IEND chunk, a GIF in a
# block terminator and its trailer), or whose writer failed for the reason
# given ("" when it did not).
check_pictures = 'script=$1; shift; \
while [ $# -ge 2 ]; do \
  f=$1; why=$2; shift 2; problem=; \
  if [ ! -f "$f" ]; then problem="was not written"; \
  else \
    case $f in *.png) end=0000000049454e44ae426082 ;; *) end=003b ;; esac; \
    [ "$(tail -c $((${#end} / 2)) "$f" | od -An -tx1 | tr -d " \n")" = "$end" ] || problem="was not written completely"; \
  fi; \
  [ -z "$why" ] || problem="${problem:-was not written completely} ($why)"; \
  [ -z "$problem" ] || echo "$script: $f $problem"; \
done'

# What is wrong with the pictures, given as "<picture> <reason> ..." in shell
# words: a line for each, or "". On Windows, where gnuplot cannot read a file
# that may be missing without warnings of its own, the pictures are not
# checked there.
picture_problems(script, pictures) = on_windows ? "" \
    : system("set -- " . sh_word(script) . " " . pictures . "; " . check_pictures)

# Whether picture can be opened for writing (as gnuplot's own "cannot open
# file" names no file): a line that names it and why, or "". Opening creates
# it, empty, as gnuplot would. The redirection is a subshell's: dash saves a
# builtin's descriptors above 9 first, which a low descriptor limit forbids.
cannot_write(script, picture) = on_windows ? "" \
    : system("set -- " . sh_word(script) . " " . sh_word(picture) \
        . '; why=$( (:) 2>&1 >>"$2") || echo "$1: $2 cannot be written (${why##*: })"')
# Two messages as lines, either of them "".
lines(a, b) = a eq "" ? b : b eq "" ? a : a . "\n" . b
