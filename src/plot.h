#pragma once
// Hands the finished table to gnuplot: two plot scripts, one after the other.

#include "signals.h"

// gnuplot's command name: its Windows build is "wgnuplot".
#if defined(_WIN32)
#define TWINFLUX_GNUPLOT "wgnuplot"
#else
#define TWINFLUX_GNUPLOT "gnuplot"
#endif

constexpr const char* PLOT_COMMANDS[2] = {
    TWINFLUX_GNUPLOT " -persist setting.plt",
    TWINFLUX_GNUPLOT " -persist setting2.plt",
};

// Runs both commands through the command processor, each to its end, and
// returns the second's status as an exit status. Of the first's status only
// a kill is said, as "twinflux: gnuplot -persist setting.plt was killed by
// signal 9 (Killed)" on stderr. A command processor that cannot be started
// is reported on stderr, as "twinflux: cannot start /bin/sh: <reason>", or,
// where it started for the other command, as "twinflux: cannot start /bin/sh
// for gnuplot -persist setting.plt: <reason>". The shell is /bin/sh (on
// Windows COMSPEC's) unless a test names another.
int launch_plots(ReceivedSignals received, const char* shell = nullptr);

// Runs command as std::system does, through the shell at shell ("sh -c
// command", the same environment and directory, waiting as long as it takes),
// but the program's own SIGINT and SIGQUIT stay as they were, so that Ctrl-C
// ends the program too. The command starts with the signal state the program
// received: SIGPIPE, SIGXFSZ and SIGCHLD as in received, SIGINT, SIGQUIT and
// the rest as inherited, and received's mask; where the program received
// SIGINT ignored, in a process group of its own, which the terminal never
// stops (SIGTTOU and SIGTTIN ignored where there is a terminal). Returns the wait status, or -1
// with errno set when the shell cannot be started (ELIBACC: it started, but
// its loader failed, which a shell's 127 alone would not tell from a
// command not found). (On Windows: std::system,
// COMSPEC's command processor; on WebAssembly, which has none, always -1.)
int run_command(const char* shell, const char* command, ReceivedSignals received);

// A wait status, as an exit status: the command's exit code, or 128 + N for
// a command killed by signal N (as a shell reports it), or -1 when no command
// processor could be started. Windows gives the exit code as is.
int exit_status(int wait_status);
