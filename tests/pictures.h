#pragma once
// What the picture tests share: the scripts beside a table, gnuplot run on
// them, and checks of the files they write.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <utility>
#include <string>
#include <vector>

#include "process.h"

// The tools that are not on PATH, as a list for a message.
std::string missing(std::initializer_list<const char*> tools);

// err without the warning gnuplot's qt terminal gives when its gnuplot_qt
// answers late, as on a loaded machine: gnuplot's words about the machine,
// not the run's.
std::string without_slow_start_warning(std::string err);

// The processes whose working directory is dir.
std::vector<pid_t> processes_working_in(const std::string& dir);

// Copies both shipped plot scripts into dir.
void copy_scripts(const std::string& dir);

// A folder with both plot scripts and, unless told otherwise, the real table.
std::string make_plot_dir(bool with_table = true);

// Runs gnuplot with these arguments in dir; its standard output.
std::string gnuplot_in(const std::string& dir, const std::string& arguments, int* status = nullptr);

// A PNG file's signature, its header's size, and its closing chunk.
void expect_png(const std::string& path, unsigned width, unsigned height);

struct Gif {
    bool whole = false;  // read to its trailer, and nothing after it
    unsigned width = 0;
    unsigned height = 0;
    int frames = 0;
    int loop_count = -1;  // the NETSCAPE2.0 extension's: 0 is forever, -1 none
    std::vector<unsigned> delays;  // each frame's, in 1/100 s
};

// Walks a GIF89a file's blocks.
Gif read_gif(const std::string& gif);

// The animation as the README describes it: 680x600, 73 frames, the first
// held 2 s and the last 3 s (at least 1.5 s and 2 s), about a second on each
// of the two moments between, looping forever.
void expect_animation(const std::string& path);

// Skips without gnuplot (fails where TWINFLUX_REQUIRE_GNUPLOT is set) and
// removes the folders its tests made.
class PictureTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string gone = missing({"gnuplot"}); !gone.empty()) {
            if (std::getenv("TWINFLUX_REQUIRE_GNUPLOT") != nullptr) {
                FAIL() << "gnuplot is required here but not on PATH";
            }
            GTEST_SKIP() << "gnuplot is not on PATH (Debian: apt-get install gnuplot-nox)";
        }
    }
    void TearDown() override
    {
        for (const std::string& dir : dirs) {
            std::filesystem::remove_all(dir);
        }
    }

    std::string plot_dir(bool with_table = true) { return dirs.emplace_back(make_plot_dir(with_table)); }

    // What gnuplot did in a folder of its own: the folder, its standard
    // output and its exit status.
    struct Drawn {
        std::string dir;
        std::string shown;
        int status = 0;
    };

    // gnuplot run with these arguments beside the scripts and the real table.
    Drawn draw(const std::string& arguments) { return draw_in(plot_dir(), arguments); }

    // The same beside a table of the test's own instead.
    Drawn draw_from(const std::string& table, const std::string& arguments)
    {
        const std::string dir = plot_dir(false);
        write_file(dir + "/Twinflux.dat", table);
        return draw_in(dir, arguments);
    }

    // The program as a user runs it, with the real gnuplot on PATH.
    RunResult run_in(const std::string& dir, std::vector<std::string> env, double time_limit = 0)
    {
        const char* path = std::getenv("PATH");
        RunOptions options = on_path(path != nullptr ? path : "/usr/bin:/bin", std::move(env));
        options.time_limit = time_limit;
        return run_program(TWINFLUX_EXE, dir, options);
    }

    std::vector<std::string> dirs;

private:
    static Drawn draw_in(const std::string& dir, const std::string& arguments)
    {
        Drawn drawn{dir, "", 0};
        drawn.shown = gnuplot_in(dir, arguments, &drawn.status);
        return drawn;
    }
};
