# Waits for the animation's gnuplot started above, passes on what it said,
# and says in "failure" how it failed ("" when it did not). Where none
# started (parting.gif cannot be written), none failed.
if (!animating) {
    output = "\n0"
} else { if (on_windows) {
    # Windows forbids " in a file's name.
    output = system(sprintf('gnuplot %s "%s" 2>&1', animation_args, ARG0))
    output = output . "\n" . GPVAL_SYSTEM_ERRNO
} else {
    if (collected ne "") {
        print "done"
        unset print
        output = system("set -- " . sh_word(collected) . '; cat -- "$1"; rm -f -- "$1"')
    } else {
        output = system("set -- " . sh_word(ARG0) . "; " . animate)
    }
} }
after_newline(s) = (newline_at = strstrt(s, "\n"), newline_at == 0 ? s : after_newline(s[newline_at + 1:]))
status = after_newline(output)
messages = output[1:strlen(output) - strlen(status) - 1]
while (strlen(messages) > 0 && messages[strlen(messages):] eq "\n") {
    messages = messages[1:strlen(messages) - 1]
}
last_line = after_newline(messages)
frames_at = strlen(last_line) - strlen(" frames in animation sequence") + 1
if (frames_at > 1 && strstrt(last_line, " frames in animation sequence") == frames_at) {
    messages = messages eq last_line ? "" : messages[1:strlen(messages) - strlen(last_line) - 1]
}
if (strlen(messages) > 0) {
    print messages
}
# A status that did not arrive (its file could not be written) tells
# nothing: the picture's bytes decide.
digits_only(s) = strlen(s) == 0 || (strstrt("0123456789", s[1:1]) > 0 && digits_only(s[2:]))
failure = status eq "0" || strlen(status) == 0 || !(strstrt(status, "SIG") == 1 || digits_only(status)) ? "" \
    : strstrt(status, "SIG") == 1 ? "its gnuplot was killed by " . status \
    : "its gnuplot exited with status " . status
