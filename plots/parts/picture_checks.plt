# The picture checks: whether each picture a script wrote is there and whole.
# Needs nothing defined before it.
on_windows = strstrt(" " . GPVAL_TERMINALS . " ", " windows ") > 0

# A value as one word for the shell, so that no character of it is run:
# inside single quotes nothing is special, and a quote is written '\''.
sh_quoted(s) = (quote_at = strstrt(s, "'"), quote_at == 0 ? s \
    : s[1:quote_at - 1] . "'\\''" . sh_quoted(s[quote_at + 1:]))
sh_word(s) = "'" . sh_quoted(s) . "'"

# Run after "set -- <script> <picture> <reason>": a line if the picture is
# missing or cut short (a PNG ends in its IEND chunk, a GIF in a block
# terminator and its trailer), or its writer failed for the reason given
# ("" when it did not), then "checked". A check that cannot run (no od, a
# process limit that stops tail, od or tr, or the shell itself) calls no
# picture cut: it says that it could not check, or its "checked" is missing.
check_picture = 'script=$1; f=$2; why=$3; problem=; missing=; \
found=$(for tool in tail od tr; do command -v $tool || echo "no:$tool"; done); \
for tool in tail od tr; do case $found in *no:$tool*) missing="$missing $tool" ;; esac; done; \
if [ ! -f "$f" ]; then problem="was not written"; \
elif [ -n "$missing" ]; then problem="could not be checked (not on PATH:$missing)"; \
else \
  case $f in *.png) end=0000000049454e44ae426082 ;; *) end=003b ;; esac; \
  got=$(tail -c $((${#end} / 2)) -- "$f" | od -An -tx1 | tr -d " \n"); \
  if [ "$got" = "$end" ]; then :; \
  elif [ -z "$got" ] && [ -s "$f" ]; then problem="could not be checked (its tail, od or tr did not run)"; \
  else problem="was not written completely"; fi; \
fi; \
if [ -n "$why" ]; then \
  case $problem in "was not written") ;; *) problem="was not written completely" ;; esac; \
  problem="$problem ($why)"; \
fi; \
[ -z "$problem" ] || echo "$script: $f $problem"; \
echo checked'

# What is wrong with picture, whose writer failed for the reason why ("" when
# it did not): a line, or "". On Windows, where gnuplot cannot read a file
# that may be missing without warnings of its own, the pictures are not
# checked there.
check_answer(script, picture, why, answer) = answer eq "checked" ? "" \
    : strlen(answer) > 8 && answer[strlen(answer) - 7:] eq "\nchecked" ? answer[1:strlen(answer) - 8] \
    : why ne "" ? sprintf("%s: %s was not written completely (%s)", script, picture, why) \
    : sprintf("%s: %s could not be checked (its shell did not run to its end)", script, picture)
picture_problems(script, picture, why) = on_windows ? "" : check_answer(script, picture, why, \
    system("set -- " . sh_word(script) . " " . sh_word(picture) . " " . sh_word(why) . "; " . check_picture))

# Whether picture can be opened for writing (as gnuplot's own "cannot open
# file" names no file): a line that names it and why, or "". Opening creates
# it, empty, as gnuplot would. The redirection is a subshell's: dash saves a
# builtin's descriptors above 9 first, which a low descriptor limit forbids.
cannot_write(script, picture) = on_windows ? "" \
    : system("set -- " . sh_word(script) . " " . sh_word(picture) \
        . '; why=$( (:) 2>&1 >>"$2") || echo "$1: $2 cannot be written (${why##*: })"')
# Two messages as lines, either of them "".
lines(a, b) = a eq "" ? b : b eq "" ? a : a . "\n" . b
