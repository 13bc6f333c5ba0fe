#pragma once
// Hands the finished table to gnuplot: two plot scripts, one after the other.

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
// returns the second's status as an exit status; the first's is ignored.
int launch_plots();

// Runs command as std::system does, through the shell at shell ("sh -c
// command", the same environment and directory, waiting as long as it takes),
// but the program's own SIGINT and SIGQUIT stay as they were, so that Ctrl-C
// ends the program too; the command starts with SIGINT, SIGQUIT, SIGPIPE and
// SIGXFSZ at their defaults. Returns the wait status, or -1 when the shell
// cannot be started. (On Windows: std::system, COMSPEC's command processor;
// on WebAssembly, which has none, always -1.)
int run_command(const char* shell, const char* command);

// A wait status, as an exit status: the command's exit code, or 128 + N for
// a command killed by signal N (as a shell reports it), or -1 when no command
// processor could be started. Windows gives the exit code as is.
int exit_status(int wait_status);
