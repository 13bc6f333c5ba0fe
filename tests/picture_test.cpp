// What a person sees, drawn by the real gnuplot from the real table: the
// pictures and the animation, their text forms, and live windows on a real X
// server (Xvfb). CI sets TWINFLUX_REQUIRE_GNUPLOT and TWINFLUX_REQUIRE_DISPLAY
// so that none of these can skip there.

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "process.h"
#include "servers.h"

namespace fs = std::filesystem;

namespace {

// The tools that are not on PATH, as a list for a message.
std::string missing(std::initializer_list<const char*> tools)
{
    std::string gone;
    for (const char* tool : tools) {
        if (std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) != 0) {
            gone += gone.empty() ? tool : std::string(", ") + tool;
        }
    }
    return gone;
}

// What a shell command prints on standard output; its wait status in status.
std::string capture(const std::string& command, int* status = nullptr)
{
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    char buf[4096];
    for (std::size_t n; pipe != nullptr && (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) {
        text.append(buf, n);
    }
    const int result = pipe != nullptr ? pclose(pipe) : -1;
    if (status != nullptr) {
        *status = result;
    }
    return text;
}

std::string shell_quote(const std::string& s)
{
    std::string quoted = "'";
    for (char c : s) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// A folder with both plot scripts and, unless told otherwise, the real table.
std::string make_plot_dir(bool with_table = true)
{
    const std::string dir = make_temp_dir();
    for (const char* script : {"setting.plt", "setting2.plt"}) {
        fs::copy_file(fs::path(TWINFLUX_PLOTS_DIR) / script, fs::path(dir) / script);
    }
    if (with_table) {
        // The program writes it; a stand-in plotter keeps this run headless and quick.
        const std::string bin = make_standin_gnuplot("true", "true");
        const RunResult r = run_program(TWINFLUX_EXE, dir, on_path(standin_path(bin)));
        fs::remove_all(bin);
        fs::remove(fs::path(dir) / "calls");
        if (r.status != 0) {
            throw std::runtime_error("the program failed: " + r.err);
        }
    }
    return dir;
}

// Runs gnuplot with these arguments in dir; its standard output.
std::string gnuplot_in(const std::string& dir, const std::string& arguments, int* status = nullptr)
{
    return capture("cd " + shell_quote(dir) + " && gnuplot " + arguments, status);
}

unsigned be32(const std::string& s, std::size_t at)
{
    unsigned v = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        v = v << 8 | static_cast<unsigned char>(s[at + i]);
    }
    return v;
}

// A PNG file's signature, its header's size, and its closing chunk.
void expect_png(const std::string& path, unsigned width, unsigned height)
{
    const std::string png = read_file(path);
    ASSERT_GT(png.size(), 10000u) << path;
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n") << path;
    EXPECT_EQ(png.substr(12, 4), "IHDR") << path;
    EXPECT_EQ(be32(png, 16), width) << path;
    EXPECT_EQ(be32(png, 20), height) << path;
    EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND") << path;
}

struct Gif {
    bool whole = false;  // read to its trailer, and nothing after it
    unsigned width = 0;
    unsigned height = 0;
    int frames = 0;
    int loop_count = -1;  // the NETSCAPE2.0 extension's: 0 is forever, -1 none
    std::vector<unsigned> delays;  // each frame's, in 1/100 s
};

// Walks a GIF89a file's blocks.
Gif read_gif(const std::string& gif)
{
    Gif info;
    if (gif.size() < 13 || gif.compare(0, 6, "GIF89a") != 0) {
        return info;
    }
    auto byte = [&](std::size_t at) { return at < gif.size() ? static_cast<unsigned char>(gif[at]) : 0u; };
    info.width = byte(6) | byte(7) << 8;
    info.height = byte(8) | byte(9) << 8;
    std::size_t at = 13;
    if ((byte(10) & 0x80) != 0) {
        at += 3u << ((byte(10) & 7) + 1);  // the global colour table
    }
    auto skip_sub_blocks = [&] {
        while (at < gif.size() && byte(at) != 0) {
            at += 1 + byte(at);
        }
        ++at;
    };
    while (at < gif.size()) {
        if (byte(at) == 0x3B) {
            info.whole = at + 1 == gif.size();
            break;
        }
        if (byte(at) == 0x21) {  // an extension: label, then sub-blocks
            if (byte(at + 1) == 0xF9 && byte(at + 2) == 4) {  // a frame's graphic control: its delay
                info.delays.push_back(byte(at + 4) | byte(at + 5) << 8);
            }
            if (byte(at + 1) == 0xFF && byte(at + 2) == 11 && gif.compare(at + 3, 11, "NETSCAPE2.0") == 0
                && byte(at + 14) == 3 && byte(at + 15) == 1) {
                info.loop_count = static_cast<int>(byte(at + 16) | byte(at + 17) << 8);
            }
            at += 2;
            skip_sub_blocks();
        } else if (byte(at) == 0x2C) {  // an image: descriptor, colours, LZW data
            const unsigned flags = byte(at + 9);
            at += 10;
            if ((flags & 0x80) != 0) {
                at += 3u << ((flags & 7) + 1);
            }
            ++at;
            skip_sub_blocks();
            ++info.frames;
        } else {
            break;
        }
    }
    return info;
}

// The animation as the README describes it: 680x510, 85 frames, the first
// held 2 s and the last 3 s (at least 1.5 s and 2 s), looping forever.
void expect_animation(const std::string& path)
{
    const std::string gif = read_file(path);
    EXPECT_LE(gif.size(), 2u << 20) << path;
    const Gif info = read_gif(gif);
    EXPECT_TRUE(info.whole) << path;
    EXPECT_EQ(info.width, 680u);
    EXPECT_EQ(info.height, 510u);
    EXPECT_EQ(info.frames, 85);
    ASSERT_EQ(info.delays.size(), static_cast<std::size_t>(info.frames));
    ASSERT_FALSE(info.delays.empty());
    EXPECT_GE(info.delays.front(), 150u);
    EXPECT_GE(info.delays.back(), 200u);
    EXPECT_EQ(info.loop_count, 0) << "0 loops forever";
}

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
            fs::remove_all(dir);
        }
    }

    std::string plot_dir(bool with_table = true) { return dirs.emplace_back(make_plot_dir(with_table)); }

    // The program as a user runs it, with the real gnuplot on PATH.
    RunResult run_in(const std::string& dir, std::vector<std::string> env, double time_limit = 0)
    {
        const char* path = std::getenv("PATH");
        RunOptions options = on_path(path != nullptr ? path : "/usr/bin:/bin", std::move(env));
        options.time_limit = time_limit;
        return run_program(TWINFLUX_EXE, dir, options);
    }

    std::vector<std::string> dirs;
};

TEST_F(PictureTest, WithoutADisplayTheRunDrawsBothPicturesAndTheAnimationSilently)
{
    const std::string dir = plot_dir();
    const RunResult r = run_in(dir, {"DISPLAY", "WAYLAND_DISPLAY"});
    RecordProperty("no display", std::to_string(r.seconds) + " s");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    expect_png(dir + "/attractor.png", 1200, 900);
    expect_png(dir + "/parting.png", 1200, 900);
    expect_animation(dir + "/parting.gif");
}

// In every frame the dots, rings and trails keep off the caption and the
// legend's together entry (the start's ring once sat on "this colour below").
TEST_F(PictureTest, TheMovingDotsKeepOffTheCaptionAndTheLegend)
{
    const std::string dir = plot_dir();
    int status = 0;
    gnuplot_in(dir, "-e animation=1 setting2.plt 2>/dev/null", &status);
    ASSERT_EQ(status, 0);
    expect_animation(dir + "/parting.gif");
    for (const auto& [what, box] : {std::pair{"the caption", "680x81+0+0"}, {"the together entry", "300x24+370+287"}}) {
        // One line per frame that holds a dot's blue or a ring's red there.
        const std::string found = capture("convert " + shell_quote(dir + "/parting.gif") + " -coalesce -crop " + box +
                                          " +repage -format '%s: %c\\n' histogram:info: | grep -i -e D9381E -e 1F5FBF");
        EXPECT_EQ(found, "") << what;
    }
}

struct DeadDisplay {
    const char* name;
    std::vector<std::string> env;
};

TEST_F(PictureTest, ADisplayThatNobodyServesCostsNoWaitAndNoWords)
{
    const std::string runtime = dirs.emplace_back(make_temp_dir());
    const DeadDisplay cases[] = {
        {"a local X display", {"DISPLAY=:97", "WAYLAND_DISPLAY"}},
        {"an X display over TCP", {"DISPLAY=127.0.0.1:97", "WAYLAND_DISPLAY"}},
        {"a Wayland socket", {"DISPLAY", "WAYLAND_DISPLAY=wayland-97", "XDG_RUNTIME_DIR=" + runtime}},
    };
    for (const DeadDisplay& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = plot_dir();
        const auto start = std::chrono::steady_clock::now();
        const RunResult r = run_in(dir, c.env);
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        // Not a speed figure: a window terminal that tries the display waits a minute.
        EXPECT_LT(seconds, 30.0);
        EXPECT_TRUE(fs::exists(dir + "/attractor.png"));
        EXPECT_TRUE(fs::exists(dir + "/parting.png"));
        EXPECT_TRUE(fs::exists(dir + "/parting.gif"));
    }
}

struct ServedDisplay {
    const char* name;
    std::function<void(DisplaySetup&, int n, const std::string& runtime)> setup;
};

// Each case costs the run at most a second per script; the limit only
// catches a run that waits for good.
const double RUN_LIMIT = 60;

TEST_F(PictureTest, ADisplayThatDoesNotAnswerCostsNoWaitAndNoWords)
{
    const ServedDisplay cases[] = {
        {"a silent TCP listener",
         [](DisplaySetup& s, int n, const std::string&) {
             s.serve(listen_tcp(6000 + n), false);
             s.env = {"DISPLAY=127.0.0.1:" + number(n), "WAYLAND_DISPLAY"};
         }},
        {"a silent unix-socket listener",
         [](DisplaySetup& s, int n, const std::string&) {
             s.serve(listen_unix(x_socket_path(n)), false);
             s.env = {"DISPLAY=:" + number(n), "WAYLAND_DISPLAY"};
         }},
        {"a TCP port whose accept queue is full",
         [](DisplaySetup& s, int n, const std::string&) {
             s.full_ports.push_back(std::make_unique<FullPort>(6000 + n));
             if (!s.full_ports.back()->ready()) {
                 throw std::runtime_error("the accept queue did not fill");
             }
             s.env = {"DISPLAY=127.0.0.1:" + number(n), "WAYLAND_DISPLAY"};
         }},
        {"a stale socket file",
         [](DisplaySetup& s, int n, const std::string&) {
             s.stale(x_socket_path(n));
             s.env = {"DISPLAY=:" + number(n), "WAYLAND_DISPLAY"};
         }},
        {"a stale Wayland socket",
         [](DisplaySetup& s, int, const std::string& runtime) {
             s.stale(runtime + "/wayland-tf");
             s.env = {"DISPLAY", "WAYLAND_DISPLAY=wayland-tf", "XDG_RUNTIME_DIR=" + runtime};
         }},
        {"a silent Wayland listener",
         [](DisplaySetup& s, int, const std::string& runtime) {
             s.serve(listen_unix(runtime + "/wayland-tf"), false);
             s.env = {"DISPLAY", "WAYLAND_DISPLAY=wayland-tf", "XDG_RUNTIME_DIR=" + runtime};
         }},
    };
    for (const ServedDisplay& c : cases) {
        SCOPED_TRACE(c.name);
        const DisplayClaim claim;
        const int n = claim.number;
        ASSERT_GE(n, 0) << "no display number from 50 to 69 is free";
        const std::string runtime = dirs.emplace_back(make_temp_dir());
        const std::string dir = plot_dir();
        RunResult r;
        {
            DisplaySetup setup;
            c.setup(setup, n, runtime);
            r = run_in(dir, setup.env, RUN_LIMIT);
        }
        fs::remove(x_socket_path(n));
        RecordProperty(std::string(c.name), std::to_string(r.seconds) + " s");
        EXPECT_FALSE(r.timed_out) << "still running after " << RUN_LIMIT << " s";
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        expect_png(dir + "/attractor.png", 1200, 900);
        expect_png(dir + "/parting.png", 1200, 900);
        expect_animation(dir + "/parting.gif");
    }
}

struct BrokenPictures {
    const char* name;
    std::function<bool(const std::string& dir, RunOptions&)> setup;  // false: cannot be set up here
    std::vector<std::string> lines;  // that stderr must hold, each whole
    const char* last_line;           // and the one it must end with
};

TEST_F(PictureTest, APictureThatIsNotWrittenWholeIsSaidAndFailsTheRun)
{
    const BrokenPictures cases[] = {
        {"a directory where the animation goes",
         [](const std::string& dir, RunOptions&) { return fs::create_directory(dir + "/parting.gif"); },
         {},
         "setting2.plt: parting.gif was not written (its gnuplot exited with status 1)"},
        // The table fits; the animation, 1.08 MB, does not.
        {"a file-size limit that cuts the animation",
         [](const std::string&, RunOptions& options) {
             options.file_size_limit = 1000000;
             return true;
         },
         {},
         "setting2.plt: parting.gif was not written completely (its gnuplot was killed by SIGXFSZ)"},
        // A disk that holds the table and little more.
        {"a disk that fills",
         [](const std::string& dir, RunOptions&) {
             return mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=1100k") == 0;
         },
         {"setting.plt: attractor.png was not written completely"},
         "setting2.plt: parting.gif was not written completely"},
    };
    for (const BrokenPictures& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = dirs.emplace_back(make_temp_dir());
        // Where the animation's messages wait for setting2.plt to read them.
        const std::string tmp = dirs.emplace_back(make_temp_dir());
        const char* path = std::getenv("PATH");
        RunOptions options =
            on_path(path != nullptr ? path : "/usr/bin:/bin", {"DISPLAY", "WAYLAND_DISPLAY", "TMPDIR=" + tmp});
        options.time_limit = RUN_LIMIT;
        if (!c.setup(dir, options)) {
            // Only root mounts a file system; CI runs as root.
            if (std::getenv("TWINFLUX_REQUIRE_GNUPLOT") != nullptr) {
                ADD_FAILURE() << "cannot be set up: " << std::strerror(errno);
            } else {
                std::printf("skipped \"%s\": %s (needs root)\n", c.name, std::strerror(errno));
            }
            continue;
        }
        for (const char* script : {"setting.plt", "setting2.plt"}) {
            fs::copy_file(fs::path(TWINFLUX_PLOTS_DIR) / script, fs::path(dir) / script);
        }
        const RunResult r = run_program(TWINFLUX_EXE, dir, options);
        umount2(dir.c_str(), MNT_DETACH);
        EXPECT_FALSE(r.timed_out);
        EXPECT_NE(r.status, 0);
        for (const std::string& line : c.lines) {
            EXPECT_NE(("\n" + r.err).find("\n" + line + "\n"), std::string::npos) << r.err;
        }
        const std::string last = std::string(c.last_line) + "\n";
        EXPECT_GE(r.err.size(), last.size());
        EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), last.size())), last) << r.err;
        EXPECT_TRUE(fs::is_empty(tmp));
    }
}

// The animation runs beside parting.png's drawing, its messages kept in a
// temporary file until setting2.plt reads them; with nowhere to keep them it
// runs after parting.png instead. Either way the run is the same and leaves
// no file behind.
TEST_F(PictureTest, TheAnimationRunsBesideParting_pngAndLeavesNoFileBehind)
{
    const std::string tmp = dirs.emplace_back(make_temp_dir());
    const std::pair<const char*, std::string> cases[] = {
        {"a temporary folder", tmp},
        {"none that can be written", tmp + "/missing"},
    };
    for (const auto& [name, folder] : cases) {
        SCOPED_TRACE(name);
        const std::string dir = plot_dir();
        const RunResult r = run_in(dir, {"DISPLAY", "WAYLAND_DISPLAY", "TMPDIR=" + folder}, RUN_LIMIT);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        expect_png(dir + "/parting.png", 1200, 900);
        expect_animation(dir + "/parting.gif");
        EXPECT_TRUE(fs::is_empty(tmp));
    }
}

TEST_F(PictureTest, AFolderWithShellCharactersInItsPathIsOnlyAPath)
{
    // Run by hand there, each script hands its own path to the commands it
    // starts: none of it may run.
    const std::string parent = dirs.emplace_back(make_temp_dir());
    const std::string dir = parent + "/a $(touch ran-1) `touch ran-2` \"q\" 'b'\nc";
    fs::create_directory(dir);
    for (const char* name : {"setting.plt", "setting2.plt", "Twinflux.dat"}) {
        const std::string from = name[0] == 'T' ? plot_dir() + "/" + name : std::string(TWINFLUX_PLOTS_DIR) + "/" + name;
        fs::copy_file(from, fs::path(dir) / name);
    }
    for (const char* script : {"setting.plt", "setting2.plt"}) {
        int status = 0;
        capture("cd " + shell_quote(dir) + " && env -u DISPLAY -u WAYLAND_DISPLAY gnuplot " +
                    shell_quote(dir + "/" + script) + " 2>" + shell_quote(parent + "/errors"),
                &status);
        EXPECT_EQ(status, 0) << script;
        EXPECT_EQ(read_file(parent + "/errors"), "") << script;
    }
    expect_png(dir + "/attractor.png", 1200, 900);
    expect_png(dir + "/parting.png", 1200, 900);
    expect_animation(dir + "/parting.gif");
    std::vector<std::string> made;
    for (const auto& entry : fs::directory_iterator(dir)) {
        made.push_back(entry.path().filename().string());
    }
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, (std::vector<std::string>{"Twinflux.dat", "attractor.png", "parting.gif", "parting.png",
                                              "setting.plt", "setting2.plt"}));
}

TEST_F(PictureTest, NothingIsSaidInAnyLocale)
{
    const std::vector<std::string> locales[] = {
        {"LC_ALL=C"},
        {"LC_ALL", "LANG=C.UTF-8"},
        {"LC_ALL=POSIX", "LANG"},
    };
    for (const std::vector<std::string>& locale : locales) {
        SCOPED_TRACE(locale.front());
        const std::string dir = plot_dir();
        std::vector<std::string> env = {"DISPLAY", "WAYLAND_DISPLAY"};
        env.insert(env.end(), locale.begin(), locale.end());
        const RunResult r = run_in(dir, env);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        expect_animation(dir + "/parting.gif");
    }
    // And with nothing in the environment but PATH, as env -i leaves it.
    const std::string dir = plot_dir();
    RunOptions options = on_path("/usr/bin:/bin");
    options.empty_env = true;
    const RunResult r = run_program(TWINFLUX_EXE, dir, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    expect_animation(dir + "/parting.gif");
}

// A small table: trajectory 0 is (t, 2t, 10 + t); trajectory 1 the same,
// moved by 0.0004 in each coordinate but one, which parts: by nothing before
// t = 0.25 (the two print alike), by 0.0004 until t = 0.5, by 0.002 until
// t = 1, by exactly 1 at t = 1 (1 and 2, 2 and 3, 11 and 12 print and read
// exactly), and by 2 from then on.
const int FIXTURE_ROWS = 400;
double fixture_gap(int row)
{
    return row < 50 ? 0 : row < 100 ? 0.0004 : row < 200 ? 0.002 : row == 200 ? 1 : 2;
}

std::string fixture_table(int parting = 0)
{
    std::string table;
    char row[200];
    for (int i = 0; i < FIXTURE_ROWS; ++i) {
        const double t = i * 0.005;
        const double at[3] = {t, 2 * t, 10 + t};
        double moved[3];
        for (int k = 0; k < 3; ++k) {
            moved[k] = at[k] + (k == parting ? fixture_gap(i) : i < 50 ? 0 : 0.0004);
        }
        std::snprintf(row, sizeof row, "%f %f %f %f %f %f %f \r\n", t, at[0], at[1], at[2], moved[0], moved[1],
                      moved[2]);
        table += row;
    }
    return table;
}

TEST_F(PictureTest, TheAttractorDrawsEachTrajectoryFromItsOwnColumns)
{
    const std::string dir = plot_dir(false);
    write_file(dir + "/Twinflux.dat", fixture_table());
    int status = 0;
    gnuplot_in(dir, "-e 'window=\"\"' setting.plt -e 'set table \"curves.txt\"; @plot_attractor; unset table'"
               " 2>/dev/null", &status);
    ASSERT_EQ(status, 0);
    // The curves, each as lines "x y z type": the first must be columns 2-4,
    // the second columns 5-7 (then the key's entries and the start).
    std::istringstream in(read_file(dir + "/curves.txt"));
    std::vector<std::vector<double>> curves;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("# Curve", 0) == 0) {
            curves.emplace_back();
        } else if (!curves.empty() && !line.empty() && line[0] != '#') {
            std::istringstream fields(line);
            double x = 0, y = 0, z = 0;
            fields >> x >> y >> z;
            curves.back().insert(curves.back().end(), {x, y, z});
        }
    }
    ASSERT_GE(curves.size(), 2u);
    ASSERT_EQ(curves[0].size(), 3u * FIXTURE_ROWS);
    ASSERT_EQ(curves[1].size(), 3u * FIXTURE_ROWS);
    for (int i = 0; i < FIXTURE_ROWS; i += 133) {
        const double t = i * 0.005;
        const std::size_t at = 3 * static_cast<std::size_t>(i);
        const double off = i < 50 ? 0 : 0.0004;
        EXPECT_NEAR(curves[0][at], t, 1e-9) << i;
        EXPECT_NEAR(curves[0][at + 1], 2 * t, 1e-9) << i;
        EXPECT_NEAR(curves[0][at + 2], 10 + t, 1e-9) << i;
        EXPECT_NEAR(curves[1][at], t + fixture_gap(i), 1e-9) << i;
        EXPECT_NEAR(curves[1][at + 1], 2 * t + off, 1e-9) << i;
        EXPECT_NEAR(curves[1][at + 2], 10 + t + off, 1e-9) << i;
    }
}

struct Marks {
    const char* name;
    int parting;        // the fixture's coordinate that parts, or -1 for the real table
    const char* milli;  // when the separation first reaches 0.001
    const char* unit;   // and 1
    const char* milli_line;  // those times where gnuplot shows the dashed lines
    const char* unit_line;
};

TEST_F(PictureTest, ThePartingMarksSitWhereTheTableParts)
{
    // gnuplot's own account of the labels, lines and the floor's band the
    // script drew. Each fixture parts in one coordinate only, and by exactly
    // 1 first at t = 1.
    const Marks cases[] = {
        {"the real table", -1, "18.425", "23.925", "18.4250", "23.9250"},
        {"a fixture parting in x", 0, "0.500", "1.000", "0.500000", "1.00000"},
        {"a fixture parting in y", 1, "0.500", "1.000", "0.500000", "1.00000"},
        {"a fixture parting in z", 2, "0.500", "1.000", "0.500000", "1.00000"},
    };
    for (const Marks& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = plot_dir(c.parting < 0);
        if (c.parting >= 0) {
            write_file(dir + "/Twinflux.dat", fixture_table(c.parting));
        }
        int status = 0;
        const std::string shown = gnuplot_in(
            dir, "-e 'window=\"\"' setting2.plt -e 'show label; show arrow; show object' 2>&1 >/dev/null", &status);
        EXPECT_EQ(status, 0);
        const std::string milli = c.milli;
        const std::string unit = c.unit;
        EXPECT_NE(shown.find("\"0.001 at t = " + milli + "\" at (" + milli), std::string::npos) << shown;
        EXPECT_NE(shown.find("\"1 at t = " + unit + "\" at (" + unit), std::string::npos) << shown;
        EXPECT_NE(shown.find("from (" + std::string(c.milli_line) + ", graph 0"), std::string::npos) << shown;
        EXPECT_NE(shown.find("from (" + std::string(c.unit_line) + ", graph 0"), std::string::npos) << shown;
    }
}

TEST_F(PictureTest, TheFloorIsABandAndNoSeparationIsDrawnInIt)
{
    // The fixture's first 50 rows print alike, the next 50 differ by 0.0004.
    const std::string dir = plot_dir(false);
    write_file(dir + "/Twinflux.dat", fixture_table());
    int status = 0;
    const std::string shown = gnuplot_in(
        dir, "-e 'window=\"\"' setting2.plt -e 'set table \"parting.txt\"; @parting; unset table;"
             " eval sprintf(\"print %g\", FLOOR)' 2>&1 >/dev/null", &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(shown, "5.5e-06\n");
    // The separation is the third curve (after x of both), drawn from every
    // other row (seven to a pixel in parting.png): undefined ("u") in the
    // band, drawn ("i") above it.
    std::istringstream in(read_file(dir + "/parting.txt"));
    int curve = 0;
    std::vector<std::string> kinds;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("# Curve", 0) == 0 && line.rfind("# Curve title", 0) != 0) {
            ++curve;
        } else if (curve == 3 && !line.empty() && line[0] != '#') {
            kinds.push_back(line.substr(line.find_last_not_of(" ")));
        }
    }
    ASSERT_EQ(kinds.size(), static_cast<std::size_t>(FIXTURE_ROWS / 2));
    EXPECT_EQ(kinds[0], "u");
    EXPECT_EQ(kinds[48 / 2], "u");
    EXPECT_EQ(kinds[50 / 2], "i");
    EXPECT_EQ(kinds[398 / 2], "i");
}

TEST_F(PictureTest, TheWindowBranchDrawsOnAnyTerminalItIsGiven)
{
    // The text terminal stands in for a window: no window option may upset it.
    const std::string dir = plot_dir();
    for (const char* script : {"setting.plt", "setting2.plt"}) {
        int status = 0;
        const std::string drawn = gnuplot_in(dir, "-e 'window=\"dumb\"' " + std::string(script) + " 2>errors.txt", &status);
        EXPECT_EQ(status, 0) << script;
        EXPECT_EQ(read_file(dir + "/errors.txt"), "") << script;
        EXPECT_GT(drawn.size(), 10000u) << script;
    }
}

// A real X server for one test, and the windows that gnuplot shows on it.
class LiveWindowTest : public PictureTest {
protected:
    void SetUp() override
    {
        PictureTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        if (const std::string gone = missing({"Xvfb", "xdotool", "import"}); !gone.empty()) {
            if (std::getenv("TWINFLUX_REQUIRE_DISPLAY") != nullptr) {
                FAIL() << gone << " required here but not on PATH";
            }
            GTEST_SKIP() << gone << " not on PATH (Debian: xvfb, xdotool, imagemagick)";
        }
        // A number of this suite's own, over TCP too: it reports the number once it serves.
        DisplayClaim claim;
        const int n = claim.number;
        ASSERT_GE(n, 0) << "no display number from 50 to 69 is free";
        claim.release();  // for Xvfb, which takes it with a lock file of its own
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        xvfb = fork();
        ASSERT_GE(xvfb, 0);
        if (xvfb == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const std::string name = ":" + std::to_string(n);
            freopen("/dev/null", "w", stderr);
            execlp("Xvfb", "Xvfb", name.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "1366x768x24", "-listen",
                   "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string reported;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') {
            reported += c;
        }
        close(fds[0]);
        ASSERT_EQ(reported, std::to_string(n)) << "Xvfb did not start";
        number = n;
        display = ":" + reported;
    }

    // Starts a shell command in dir, in a process group of its own that
    // TearDown ends; its output goes to dir's neighbours .out and .err.
    pid_t start_by_hand(const std::string& dir, const std::string& command)
    {
        const pid_t pid = fork();
        if (pid == 0) {
            setpgid(0, 0);
            if (chdir(dir.c_str()) != 0 || !freopen((dir + ".out").c_str(), "w", stdout) ||
                !freopen((dir + ".err").c_str(), "w", stderr)) {
                _exit(126);
            }
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        setpgid(pid, pid);
        groups.push_back(pid);
        return pid;
    }

    // The id of the window with this title, once it shows, or "".
    std::string await_window(const std::string& title)
    {
        std::string id;
        for (int i = 0; i < 300 && (id = window(title)).empty(); ++i) {
            usleep(100000);
        }
        return id;
    }

    // Whether a drag with the first button changes what the window shows
    // (the redraw may take its time on a busy machine).
    bool turns(const std::string& id, const std::string& dir)
    {
        x("xdotool windowraise " + id + " sleep 0.3");
        const std::string before = screenshot(id, dir + "/before.png");
        EXPECT_GT(before.size(), 10000u);
        x("xdotool mousemove --window " + id + " 500 400 sleep 0.2 mousedown 1"
          " mousemove_relative 40 10 sleep 0.1 mousemove_relative 40 10 sleep 0.1 mousemove_relative 40 10"
          " sleep 0.1 mouseup 1");
        for (int i = 0; i < 20; ++i) {
            usleep(500000);
            const std::string after = screenshot(id, dir + "/after.png");
            if (after.size() > 10000 && after != before) {
                return before.size() > 10000;
            }
        }
        return false;
    }

    void TearDown() override
    {
        for (const pid_t group : groups) {
            kill(-group, SIGTERM);
        }
        if (xvfb > 0) {
            kill(xvfb, SIGTERM);
            waitpid(xvfb, nullptr, 0);
        }
        PictureTest::TearDown();
    }

    std::string x(const std::string& command) { return capture("DISPLAY=" + display + " " + command); }

    // The id of the window with this title, or "" when there is none.
    std::string window(const std::string& title)
    {
        std::string pattern = "^";
        for (char c : title) {
            pattern += std::string(std::strchr("()[].*+?^$|\\", c) != nullptr ? "\\" : "") + c;
        }
        std::string id = x("xdotool search --name " + shell_quote(pattern + "$") + " 2>/dev/null");
        return id.substr(0, id.find('\n'));
    }

    // A window's place and size on the screen.
    struct Geometry {
        int x = -1, y = -1, width = 0, height = 0;
    };
    Geometry geometry(const std::string& id)
    {
        std::istringstream in(x("xdotool getwindowgeometry --shell " + id));
        Geometry g;
        for (std::string line; std::getline(in, line);) {
            const std::size_t eq = line.find('=');
            if (eq == std::string::npos) {
                continue;
            }
            const std::string name = line.substr(0, eq);
            const int value = std::atoi(line.c_str() + eq + 1);
            for (auto [field, slot] : {std::pair{"X", &g.x}, {"Y", &g.y}, {"WIDTH", &g.width}, {"HEIGHT", &g.height}}) {
                if (name == field) {
                    *slot = value;
                }
            }
        }
        return g;
    }

    // With a frame about 8 pixels wide, a title bar of 30 and a task bar of
    // 40, a window fits a 1366x768 screen.
    static void expect_fits_a_laptop(const Geometry& g, const char* name)
    {
        EXPECT_GT(g.width, 0) << name;
        EXPECT_LE(g.x + g.width + 8, 1366) << name;
        EXPECT_LE(g.y + g.height + 30 + 8 + 40, 768) << name;
    }

    std::string screenshot(const std::string& id, const std::string& path)
    {
        x("import -window " + id + " png:" + shell_quote(path));
        return read_file(path);
    }

    // The window's picture once it has been drawn and stays as it is (a
    // window may show before its picture, and a redraw takes its time).
    std::string drawn(const std::string& id, const std::string& path)
    {
        std::string last = screenshot(id, path);
        int same = 0;  // a second alike: a drag's quick preview may hold for a moment
        for (int i = 0; i < 60 && same < 5; ++i) {
            usleep(200000);
            const std::string now = screenshot(id, path);
            same = now.size() > 10000 && now == last ? same + 1 : 0;
            last = now;
        }
        return last;
    }

    // Shows a script's window (by default setting.plt's attractor) as
    // "gnuplot -persist" with this window terminal picked by hand and sets id
    // to its window's; skips where gnuplot has no such terminal.
    void show_by_hand(const std::string& dir, const std::string& terminal, std::string& id,
                      const std::string& script = "setting.plt",
                      const std::string& title = "twinflux: the attractor (drag to rotate)")
    {
        if ((" " + capture("gnuplot -e 'print GPVAL_TERMINALS' 2>&1")).find(" " + terminal + " ") == std::string::npos) {
            GTEST_SKIP() << "this gnuplot has no " << terminal << " terminal";
        }
        int status = 0;
        capture("cd " + shell_quote(dir) + " && setsid env DISPLAY=" + display +
                    " gnuplot -persist -e \"window='" + terminal + "'\" " + script + " </dev/null >/dev/null 2>&1",
                &status);
        EXPECT_EQ(status, 0);
        for (int i = 0; i < 50 && id.empty(); ++i) {
            id = window(title);
            if (id.empty()) {
                usleep(100000);
            }
        }
        ASSERT_FALSE(id.empty()) << "no " << terminal << " window";
    }

    // The program, run in dir with DISPLAY as given, in a group of its own
    // whose gnuplots TearDown ends.
    RunResult run_on_display(const std::string& dir, const std::string& display_name)
    {
        const char* path = std::getenv("PATH");
        RunOptions options =
            on_path(path != nullptr ? path : "/usr/bin:/bin", {"DISPLAY=" + display_name, "WAYLAND_DISPLAY"});
        options.own_group = true;
        const pid_t pid = start_program(TWINFLUX_EXE, dir, options);
        groups.push_back(pid);
        return finish_program(pid, dir);
    }

    pid_t xvfb = -1;
    int number = -1;
    std::string display;
    std::vector<pid_t> groups;  // process groups whose gnuplots live on
};

TEST_F(LiveWindowTest, BothWindowsOpenTheRunReturnsAndTheAttractorStillTurns)
{
    const std::string dir = plot_dir();
    const RunResult r = run_on_display(dir, display);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    expect_png(dir + "/attractor.png", 1200, 900);
    expect_animation(dir + "/parting.gif");

    // The program has returned; its windows are still there.
    const std::string attractor = window("twinflux: the attractor (drag to rotate)");
    const std::string parting = window("twinflux: how the two part");
    ASSERT_FALSE(attractor.empty());
    ASSERT_FALSE(parting.empty());

    // Side by side, each fitting a laptop's screen.
    const Geometry left = geometry(attractor);
    const Geometry right = geometry(parting);
    expect_fits_a_laptop(left, "the attractor");
    expect_fits_a_laptop(right, "the parting");
    EXPECT_LE(left.x + left.width + 16, right.x) << "the windows overlap";

    // A drag with the first button turns the attractor.
    EXPECT_TRUE(turns(attractor, dir)) << "the attractor did not turn";

    // Nothing a user does in the parting window changes its two panels.
    x("xdotool windowraise " + parting + " sleep 0.3");
    screenshot(parting, dir + "/still.png");
    x("xdotool mousemove --window " + parting + " 500 600 click 4 click 4 click 5 sleep 0.2"
      " mousedown 3 mousemove_relative 100 50 mouseup 3 click 3 key --window " + parting + " a l g e u"
      " sleep 0.3 mousemove --window " + parting + " 110 20 click 1 sleep 0.5");
    screenshot(parting, dir + "/used.png");
    // Only the plot counts: the status line below it shows where the mouse is.
    auto plot_area = [&](const std::string& png) {
        return capture("convert " + shell_quote(png) + " -crop 660x600+0+40 +repage ppm:- | md5sum");
    };
    EXPECT_EQ(plot_area(dir + "/still.png"), plot_area(dir + "/used.png"));
}

class LiveDisplayFormTest : public LiveWindowTest, public testing::WithParamInterface<const char*> {};

TEST_P(LiveDisplayFormTest, BothWindowsOpenWhereverDisplayNamesTheServer)
{
    // The form's "N" is the server's number.
    std::string form = GetParam();
    form.replace(form.find('N'), 1, std::to_string(number));
    const std::string dir = plot_dir();
    const RunResult r = run_on_display(dir, form);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(window("twinflux: the attractor (drag to rotate)").empty());
    EXPECT_FALSE(window("twinflux: how the two part").empty());
}

INSTANTIATE_TEST_SUITE_P(, LiveDisplayFormTest, testing::Values("unix:N", "127.0.0.1:N.0"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return info.index == 0 ? std::string("unix") : std::string("tcp");
                         });

TEST_F(LiveWindowTest, AQtWindowPickedByHandStillTurnsWhenRunFromAnOddFolder)
{
    // The qt window's own gnuplot, in the background, keeps it live; it gets
    // the script's path, shell characters and all, as data.
    const std::string parent = dirs.emplace_back(make_temp_dir());
    const std::string dir = parent + "/a $(touch ran) \"q\" 'b'";
    fs::create_directory(dir);
    fs::copy_file(plot_dir() + "/Twinflux.dat", dir + "/Twinflux.dat");
    fs::copy_file(fs::path(TWINFLUX_PLOTS_DIR) / "setting.plt", fs::path(dir) / "setting.plt");
    const pid_t pid = start_by_hand(dir, "DISPLAY=" + display + " exec gnuplot -e 'window=\"qt\"' " +
                                             shell_quote(dir + "/setting.plt"));
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_file(dir + ".err"), "");
    const std::string id = await_window("twinflux: the attractor (drag to rotate)");
    ASSERT_FALSE(id.empty()) << "no qt window";
    // Time for a background gnuplot that did not wait to end, and its window with it.
    usleep(2000000);
    ASSERT_EQ(window("twinflux: the attractor (drag to rotate)"), id) << "the qt window closed";
    EXPECT_TRUE(turns(id, parent)) << "the qt window does not turn";
    EXPECT_FALSE(fs::exists(dir + "/ran"));
    fs::remove(dir + ".out");
    fs::remove(dir + ".err");
}

// The window terminals a user may pick by hand: each shows the attractor,
// fitting the screen, and it still turns after gnuplot has returned.
class HandPickedWindowTest : public LiveWindowTest, public testing::WithParamInterface<const char*> {};

TEST_P(HandPickedWindowTest, TheAttractorWindowStaysAndTurns)
{
    const std::string dir = plot_dir();
    std::string id;
    show_by_hand(dir, GetParam(), id);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    usleep(500000);
    ASSERT_FALSE(window("twinflux: the attractor (drag to rotate)").empty()) << "the window closed";
    expect_fits_a_laptop(geometry(id), GetParam());
    const std::string before = drawn(id, dir + "/before.png");
    x("xdotool mousemove --window " + id + " 330 300 sleep 0.2 mousedown 1"
      " mousemove_relative 40 10 sleep 0.1 mousemove_relative 40 10 sleep 0.1 mousemove_relative 40 10"
      " sleep 0.1 mouseup 1 sleep 0.5");
    const std::string after = screenshot(id, dir + "/after.png");
    EXPECT_GT(before.size(), 10000u);
    EXPECT_TRUE(before != after) << "the attractor did not turn";
    // The holding gnuplot ends with its window.
    x("xdotool windowclose " + id + " 2>/dev/null");
}

INSTANTIATE_TEST_SUITE_P(Terminals, HandPickedWindowTest, testing::Values("x11", "wxt"));

// The mouse wheel scrolls gnuplot's ranges; over the attractor it must not
// slide the curves out of their box (where it did, a third of them went).
class WheelWindowTest : public LiveWindowTest, public testing::WithParamInterface<const char*> {
protected:
    // The share of the picture's pixels that are coloured: the curves, not
    // the white, grey and black of the box, grid and text.
    double coloured(const std::string& png)
    {
        return std::atof(capture("convert " + shell_quote(png) +
                                 " -colorspace HSL -channel G -separate +channel -threshold 30% -format '%[fx:mean]' info:")
                             .c_str());
    }
};

TEST_P(WheelWindowTest, ADragTurnsTheAttractorAndTheWheelLeavesItInItsBox)
{
    const std::string dir = plot_dir();
    std::string id;
    show_by_hand(dir, GetParam(), id);
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    drawn(id, dir + "/before.png");
    // Turned first, so that the wheel meets a view of the user's own.
    EXPECT_TRUE(turns(id, dir)) << "the attractor did not turn";
    drawn(id, dir + "/turned.png");
    const double shown = coloured(dir + "/turned.png");
    EXPECT_GT(shown, 0.03) << "no curves to begin with";
    for (const char* wheel : {"4", "5 click 5 click 5 click 5 click 5 click 5 click 5 click 5"}) {
        x("xdotool mousemove --window " + id + " 330 300 sleep 0.2 click 4 sleep 0.2 click 4 sleep 0.2 click " +
          wheel + " sleep 2");
        drawn(id, dir + "/wheeled.png");
        EXPECT_GT(coloured(dir + "/wheeled.png"), 0.95 * shown) << "wheel " << wheel << ": curves left the box";
    }
    x("xdotool windowclose " + id + " 2>/dev/null");
}

INSTANTIATE_TEST_SUITE_P(Terminals, WheelWindowTest, testing::Values("x11", "wxt", "qt"));

// The still parting window's status line, which reads the pointer against
// the last panel's axes (the separation's log scale gave "y = inf" over the
// upper panel), shows nothing over either panel.
class PartingWindowReadoutTest : public LiveWindowTest, public testing::WithParamInterface<const char*> {};

TEST_P(PartingWindowReadoutTest, ThePointerShowsNoNonsenseInTheStatusLine)
{
    const std::string dir = plot_dir();
    std::string id;
    show_by_hand(dir, GetParam(), id, "setting2.plt", "twinflux: how the two part");
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    drawn(id, dir + "/still.png");
    const Geometry g = geometry(id);
    for (const auto& [panel, y] : {std::pair{"upper", 150}, {"lower", 450}}) {
        const std::string png = dir + "/" + panel + ".png";
        x("xdotool mousemove --window " + id + " 330 " + std::to_string(y) + " sleep 0.3 mousemove_relative 5 3 sleep 1");
        screenshot(id, png);
        // The status line, short of the resize grip: one plain colour.
        const std::string line = "500x14+8+" + std::to_string(g.height - 19);
        EXPECT_EQ(capture("convert " + shell_quote(png) + " -crop " + line + " +repage -format %k info:"), "1")
            << "text in the status line over the " << panel << " panel";
    }
    x("xdotool windowclose " + id + " 2>/dev/null");
}

INSTANTIATE_TEST_SUITE_P(Terminals, PartingWindowReadoutTest, testing::Values("wxt", "qt"));

} // namespace
