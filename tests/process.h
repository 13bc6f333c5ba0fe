#pragma once
// Running the program as a separate process, the way a user does.

#include <string>

struct RunResult {
    int status;       // exit code, or 128 + N when killed by signal N
    std::string out;  // what it printed on standard output
    std::string err;  // and on standard error
};

// A new empty directory under the system's temporary directory.
std::string make_temp_dir();

// Runs the program at exe with dir as its working directory. When path is not
// empty it replaces PATH for the run.
RunResult run_program(const std::string& exe, const std::string& dir, const std::string& path = "");

// A folder holding a stand-in "gnuplot" for PATH. It appends
// "start <arguments> <ns>" and "end <arguments> <ns>" lines to <folder>/calls
// around the shell commands given for the first script (setting.plt) and the
// second (setting2.plt), then exits 0 unless those commands exit first.
std::string make_standin_gnuplot(const std::string& first, const std::string& second);

// PATH with the stand-in's folder first, then the system's tools.
std::string standin_path(const std::string& bin);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);
