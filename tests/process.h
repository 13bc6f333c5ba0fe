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

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);
