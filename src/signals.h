#pragma once

#if !defined(_WIN32) && !defined(__wasi__)
#include <signal.h>
#define TWINFLUX_POSIX_SIGNALS 1
#else
#define TWINFLUX_POSIX_SIGNALS 0
#endif

// The signal state the program was started with, where it changes it: the
// plot commands start with this, as they would have from the program's parent.
struct ReceivedSignals {
    bool pipe_ignored = false;       // SIGPIPE
    bool file_size_ignored = false;  // SIGXFSZ
    bool child_ignored = false;      // SIGCHLD
    bool interrupt_ignored = false;  // SIGINT, which the program leaves as it is
#if TWINFLUX_POSIX_SIGNALS
    sigset_t mask{};  // the blocked signals
#endif
};

// What the process does with the signals that would otherwise end a run
// early or silently: a file-size limit (SIGXFSZ) or a closed pipe (SIGPIPE)
// while the table is written arrive as write errors instead, which the
// program reports; and SIGCHLD is at its default, so that the wait for a plot
// command sees the command end even when the parent left SIGCHLD ignored.
// SIGINT and SIGQUIT keep what the program inherited: Ctrl-C ends the run.
// Returns what it found before changing anything.
ReceivedSignals set_signal_dispositions();
