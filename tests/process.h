#pragma once
// Running the program as a separate process, the way a user does.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

struct RunResult {
    int status;       // exit code, or 128 + N when killed by signal N
    std::string out;  // what it printed on standard output
    std::string err;  // and on standard error
    double seconds = 0;      // from start to end
    bool timed_out = false;  // killed, with its process group, at the time limit
};

// How the process starts, beyond its working directory.
struct RunOptions {
    std::string path;               // replaces PATH when not empty
    std::vector<std::string> env;   // "NAME=value" to set, "NAME" to remove
    long long file_size_limit = -1; // RLIMIT_FSIZE in bytes, when not negative
    int open_files_limit = -1;      // RLIMIT_NOFILE, when not negative; it then inherits only 0, 1 and 2
    std::vector<int> ignored;       // signals it inherits as ignored
    bool own_group = false;         // in a process group of its own, as a shell's job
    bool empty_env = false;         // starts from an empty environment, as env -i does
    double time_limit = 0;          // seconds until its group is killed, when positive (implies own_group)
    // In a mount namespace of its own where /bin/sh is /dev/null, which
    // cannot run; it then ends with 125 before starting when that is not allowed.
    bool without_shell = false;
};

// Options with PATH and, optionally, the environment's changes set.
RunOptions on_path(const std::string& path, std::vector<std::string> env = {});

// A new empty directory under the system's temporary directory.
std::string make_temp_dir();

// Starts the program at exe (through the emulator of a cross build) with dir
// as its working directory; its output goes beside dir. Returns its pid.
pid_t start_program(const std::string& exe, const std::string& dir, const RunOptions& options = {});

// Waits for a program that start_program started in dir, and collects it;
// with a time limit, kills its process group (started with own_group) when
// the limit has passed.
RunResult finish_program(pid_t pid, const std::string& dir, double time_limit = 0);

// start_program, then finish_program.
RunResult run_program(const std::string& exe, const std::string& dir, const RunOptions& options = {});

// A folder holding a stand-in "gnuplot" for PATH. It appends
// "start <arguments> <ns>" and "end <arguments> <ns>" lines to <folder>/calls
// around the shell commands given for the first script (setting.plt) and the
// second (setting2.plt), then exits 0 unless those commands exit first.
std::string make_standin_gnuplot(const std::string& first, const std::string& second);

// PATH with the stand-in's folder first, then the system's tools.
std::string standin_path(const std::string& bin);

// How long a test waits for something outside it (a window, a server, a
// process, a file) before it fails: generous, so that a loaded machine
// passes; four times as long under an emulator.
double wait_seconds();

// Whether done() holds, asked every poll seconds until it does or the
// deadline has passed.
bool eventually(const std::function<bool()>& done, double seconds = wait_seconds(), double poll = 0.05);

// A line read from fd (without its newline), waiting at most seconds for
// it; what came before the deadline or the end otherwise.
std::string read_line(int fd, double seconds);

// What a shell command prints on standard output; its wait status in status.
std::string capture(const std::string& command, int* status = nullptr);

// s as one word for the shell.
std::string shell_quote(const std::string& s);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);
