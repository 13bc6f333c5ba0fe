#pragma once

// What the process does with the signals that would otherwise end a run
// early or silently: a file-size limit (SIGXFSZ) or a closed pipe (SIGPIPE)
// while the table is written arrive as write errors instead, which the
// program reports; and SIGCHLD is at its default, so that the wait for a plot
// command sees the command end even when the parent left SIGCHLD ignored.
// SIGINT and SIGQUIT keep what the program inherited: Ctrl-C ends the run.
void set_signal_dispositions();
