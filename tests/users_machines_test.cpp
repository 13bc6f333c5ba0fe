// The whole run on machines as users have them: tools missing or failing for
// a moment, a startup file, an environment that steers gnuplot. Each run
// ends, and its words are true.

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pictures.h"
#include "process.h"
#include "servers.h"

namespace fs = std::filesystem;

namespace {

const double RUN_LIMIT = 60;
const char* const PICTURES[] = {"attractor.png", "parting.png", "parting.gif"};

// Whether the picture at path is there and ends as its format ends (a PNG
// in its IEND chunk, a GIF in a block terminator and its trailer).
bool whole(const std::string& path)
{
    const bool gif = path.size() > 4 && path.substr(path.size() - 4) == ".gif";
    const std::string end = gif ? std::string("\0;", 2) : std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    const std::string picture = fs::is_regular_file(path) ? read_file(path) : "";
    return picture.size() > 1000 && picture.substr(picture.size() - end.size()) == end;
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A folder for PATH with every command of /usr/bin and /bin but those left out.
std::string path_without(const std::vector<std::string>& left_out)
{
    const std::string bin = make_temp_dir();
    for (const char* from : {"/usr/bin", "/bin"}) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(from, error)) {
            const std::string name = entry.path().filename().string();
            if (std::find(left_out.begin(), left_out.end(), name) == left_out.end()
                && !fs::exists(fs::symlink_status(fs::path(bin) / name))) {
                fs::create_symlink(entry.path(), fs::path(bin) / name);
            }
        }
    }
    return bin;
}

class UsersMachineTest : public PictureTest {
protected:
    RunOptions options(std::vector<std::string> env)
    {
        const char* path = std::getenv("PATH");
        env.insert(env.end(), {"DISPLAY", "WAYLAND_DISPLAY", "TMPDIR=" + dirs.emplace_back(make_temp_dir())});
        RunOptions options = on_path(path != nullptr ? path : "/usr/bin:/bin", env);
        options.time_limit = RUN_LIMIT;
        return options;
    }
};

// Without od the pictures cannot be checked, and the scripts say that, of
// each; they call none of them cut.
TEST_F(UsersMachineTest, APictureCheckWithoutItsToolsSaysItCouldNotCheck)
{
    const std::string bin = dirs.emplace_back(path_without({"od"}));
    const std::string dir = plot_dir();
    RunOptions run = options({});
    run.path = bin;
    const RunResult r = run_program(TWINFLUX_EXE, dir, run);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "setting.plt: attractor.png could not be checked (not on PATH: od)\n"
                     "setting2.plt: parting.png could not be checked (not on PATH: od)\n"
                     "setting2.plt: parting.gif could not be checked (not on PATH: od)\n");
    for (const char* picture : PICTURES) {
        EXPECT_TRUE(whole(dir + "/" + picture)) << picture;
    }
}

#ifdef TWINFLUX_FORK_FAILS_SHIM
// A process limit for a moment: each process the run starts fails in turn,
// whichever process starts it. A picture is called cut only when it is, and
// one that is not whole is named, by its script's line or by gnuplot's own
// (which stops a script whose command it cannot start), or the script that
// draws it did not start, which the program says. The run's some fifty
// processes are shared among a few tests, each failing every SHARDS-th, so
// that each ends in good time also on two busy cores.
constexpr int SHARDS = 6;
class FailedProcessTest : public UsersMachineTest, public testing::WithParamInterface<int> {};

TEST_P(FailedProcessTest, EachFailedProcessOfTheRunInTurnLeavesTrueWords)
{
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asan_options = std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
    const std::string counts = dirs.emplace_back(make_temp_dir());
    auto failing = [&](int n) {
        RunOptions run = options({"LD_PRELOAD=" TWINFLUX_FORK_FAILS_SHIM, "ASAN_OPTIONS=" + asan_options,
                                  "TWINFLUX_FORK_COUNTER=" + counts + "/" + std::to_string(n),
                                  "TWINFLUX_FAILED_FORKS=" + std::to_string(n)});
        const std::string dir = dirs.emplace_back(make_temp_dir());
        copy_scripts(dir);
        return std::make_pair(dir, run_program(TWINFLUX_EXE, dir, run));
    };
    const auto [quiet_dir, quiet] = failing(0);
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    const std::size_t processes = fs::file_size(counts + "/0");
    ASSERT_GE(processes, 10u);
    for (int n = 1 + GetParam(); n <= static_cast<int>(processes); n += SHARDS) {
        SCOPED_TRACE("process " + std::to_string(n) + " of " + std::to_string(processes) + " fails");
        const auto [dir, r] = failing(n);
        EXPECT_FALSE(r.timed_out);
        for (const char* picture : PICTURES) {
            const bool is_whole = whole(dir + "/" + picture);
            const std::string script = std::string(picture) == "attractor.png" ? "setting.plt" : "setting2.plt";
            bool named = false;
            for (const std::string& line : lines_of(r.err)) {
                const std::string cut = script + ": " + picture + " was not written completely";
                EXPECT_FALSE(is_whole && line == cut) << r.err;
                named = named || line.rfind(script + ": " + picture + " ", 0) == 0;
            }
            const bool stopped = r.err.find("\"" + script + "\" line ") != std::string::npos
                                 && r.err.find(": popen failed") != std::string::npos;
            const bool not_started = r.err.find("twinflux: cannot start /bin/sh for gnuplot -persist " + script)
                                     != std::string::npos;
            EXPECT_TRUE(is_whole || named || stopped || not_started) << picture << " is not whole, unsaid:\n" << r.err;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(UsersMachineTest, FailedProcessTest, testing::Range(0, SHARDS),
                         [](const testing::TestParamInfo<int>& info) {
                             return "from_" + std::to_string(info.param + 1) + "_every_" + std::to_string(SHARDS);
                         });
#endif

// GNUTERM names the terminal gnuplot starts on, which no picture is drawn
// on: one this gnuplot lacks (wxt exported in a profile, gnuplot-nox
// installed) is gnuplot's own word as it starts, and the run draws all and
// succeeds.
TEST_F(UsersMachineTest, AGnutermThisGnuplotLacksFailsNoRun)
{
    const std::string dir = plot_dir();
    const RunResult r = run_program(TWINFLUX_EXE, dir, options({"GNUTERM=no-such-terminal"}));
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;
    for (const std::string& line : lines_of(r.err)) {
        EXPECT_EQ(line.rfind("setting", 0), std::string::npos) << r.err;
    }
    for (const char* picture : PICTURES) {
        EXPECT_TRUE(whole(dir + "/" + picture)) << picture;
    }
}

struct BackendCase {
    const char* name;
    std::vector<std::string> env;
    const char* window;  // the terminal the scripts pick beside a live X display
};

// GTK (wxt) and Qt go only where GDK_BACKEND and QT_QPA_PLATFORM let them:
// beside a live X display, a window terminal they keep from it is not
// picked, and another that can show the window is.
TEST(WindowBackendTest, TheWindowIsOneThatTheBackendsNamedCanShow)
{
    const std::string terminals = " " + capture("gnuplot -e 'set print \"-\"; print GPVAL_TERMINALS' 2>/dev/null");
    for (const char* name : {" wxt ", " qt ", " x11 "}) {
        if (terminals.find(name) == std::string::npos) {
            GTEST_SKIP() << "this gnuplot lacks" << name << "(Debian: gnuplot-qt)";
        }
    }
    const BackendCase cases[] = {
        {"as GTK and Qt choose", {}, "wxt"},
        {"GTK on Wayland alone", {"GDK_BACKEND=wayland"}, "qt"},
        {"GTK on X after Wayland", {"GDK_BACKEND=wayland,x11"}, "wxt"},
        {"GTK on any", {"GDK_BACKEND=*"}, "wxt"},
        {"GTK and Qt on Wayland alone", {"GDK_BACKEND=wayland", "QT_QPA_PLATFORM=wayland"}, "x11"},
        {"Qt on X after Wayland", {"GDK_BACKEND=wayland", "QT_QPA_PLATFORM=wayland;xcb"}, "qt"},
        {"Qt off screen", {"GDK_BACKEND=broadway", "QT_QPA_PLATFORM=offscreen"}, "x11"},
    };
    const DisplayClaim claim;
    ASSERT_GE(claim.number, 0) << "no display number from " << FIRST_CLAIMED_DISPLAY << " on is free";
    const std::string dir = make_temp_dir();
    write_file(dir + "/window.plt",
               read_file((fs::path(TWINFLUX_PLOTS_DIR) / "parts" / "display_check.plt").string())
                   + "set print \"-\"\nprint \"window=\" . window\n");
    for (const BackendCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string window;
        // A live server that a starved machine ran too late for the check's
        // second is tried again: that says nothing of the choice.
        for (int attempt = 0; attempt < 5; ++attempt) {
            DisplaySetup setup;
            setup.serve(listen_unix(x_socket_path(claim.number)), true);
            std::string command = "cd " + shell_quote(dir)
                + " && env -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u GDK_BACKEND -u QT_QPA_PLATFORM HOME="
                + shell_quote(dir) + " DISPLAY=:" + std::to_string(claim.number);
            for (const std::string& entry : c.env) {
                command += " " + shell_quote(entry);
            }
            const auto start = std::chrono::steady_clock::now();
            window = capture(command + " timeout 60 gnuplot window.plt 2>&1");
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            fs::remove(x_socket_path(claim.number));
            if (window == std::string("window=") + c.window + "\n" || seconds < 1.0) {
                break;
            }
        }
        EXPECT_EQ(window, std::string("window=") + c.window + "\n");
    }
    fs::remove_all(dir);
}

// A startup file (~/.gnuplot) that defines a name the scripts take from
// their command line, or sets the gif terminal, changes no picture and says
// nothing: each picture is a clean run's, byte for byte.
TEST_F(UsersMachineTest, AStartupFileSetsNoneOfTheScriptsInputs)
{
    const std::pair<const char*, const char*> cases[] = {
        {"holding", "holding = 1"},
        {"showing", "showing = 1"},
        {"animation", "animation = 1"},
        {"moments", "moments = '1 2 3 4'"},
        {"window", "window = 'x11'"},
        {"live", "live = 'x'"},
        {"caption_log", "caption_log = 'captions'"},
        {"the gif terminal", "set terminal gif"},
    };
    const std::string clean = plot_dir();
    const RunResult quiet = run_program(TWINFLUX_EXE, clean, options({"HOME=" + dirs.emplace_back(make_temp_dir())}));
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    for (const auto& [name, line] : cases) {
        SCOPED_TRACE(name);
        const std::string home = dirs.emplace_back(make_temp_dir());
        write_file(home + "/.gnuplot", std::string(line) + "\n");
        const std::string dir = plot_dir();
        const RunResult r = run_program(TWINFLUX_EXE, dir, options({"HOME=" + home}));
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        for (const char* picture : PICTURES) {
            EXPECT_TRUE(read_file(dir + "/" + picture) == read_file(clean + "/" + picture)) << picture << " differs";
        }
        EXPECT_FALSE(fs::exists(dir + "/captions"));
    }
}

struct AreaCase {
    const char* name;
    const char* xprop;     // what the stand-in xprop does, as shell commands
    const char* xwininfo;  // and xwininfo
    const char* placed;    // the windows' size and places
};

// What the window part makes of the screen it is given: where x11-utils'
// tools say so, as the shell commands given.
// And after them, what the gnuplot expression also gives, where given.
std::string windows_placed(const std::string& bin, const std::string& also = "\"\"")
{
    const std::string part = (fs::path(TWINFLUX_PLOTS_DIR) / "parts" / "window_place.plt").string();
    return capture("PATH=" + shell_quote(bin + ":/usr/bin:/bin") + " timeout 60 gnuplot -d -e " +
                   shell_quote("window = 'x11'; max(a, b) = a > b ? a : b; min(a, b) = a < b ? a : b; load '" + part +
                               "'; set print '-'; print window_size . attractor_place . parting_place . " + also) +
                   " 2>&1");
}

// A work area that cannot hold both windows, or leaves the screen, is not
// taken: the screen is; the windows are never below 64x48; a tool that
// hangs is given up after a few seconds.
TEST_F(UsersMachineTest, TheWindowsFitAnyWorkAreaAndNoToolHangsThem)
{
    const char* const screen = "echo '  Width: 1280'; echo '  Height: 1024'";
    const char* const on_the_screen = " size 624,574 position 0,0 position 640,0";
    const char* const laptop = " size 667,613 position 0,0 position 683,0";
    const std::string hangs = "exec sleep 600";
    const AreaCase cases[] = {
        {"neither answers", "exit 1", "exit 1", laptop},
        // A narrow work area: windows taller than wide.
        {"a work area", "echo '_NET_WORKAREA = 10, 20, 1000, 700'", screen, " size 484,552 position 10,20 position 510,20"},
        {"a work area of each desktop", "echo '_NET_WORKAREA = 10, 20, 1000, 700, 0, 0, 5, 5'", screen,
         " size 484,552 position 10,20 position 510,20"},
        {"a panel on the left", "echo '_NET_WORKAREA = 100, 0, 700, 600'", "echo '  Width: 800'; echo '  Height: 600'",
         " size 334,434 position 100,0 position 450,0"},
        // Where the height, not the width, bounds the windows: their status lines stay on the screen.
        {"a short screen", "exit 1", "echo '  Width: 1366'; echo '  Height: 600'", " size 667,488 position 0,0 position 683,0"},
        {"a short work area", "echo '_NET_WORKAREA = 0, 0, 1024, 500'", "echo '  Width: 1024'; echo '  Height: 768'",
         " size 496,388 position 0,0 position 512,0"},
        // Taller than wide: one above the other.
        {"a screen on its side", "exit 1", "echo '  Width: 768'; echo '  Height: 1024'",
         " size 752,400 position 0,0 position 0,512"},
        {"a work area of zero", "echo '_NET_WORKAREA = 0, 0, 0, 0'", screen, on_the_screen},
        {"a work area too small", "echo '_NET_WORKAREA = 0, 0, 200, 100'", screen, on_the_screen},
        {"a work area too low", "echo '_NET_WORKAREA = 0, 0, 1280, 111'", screen, on_the_screen},
        {"a junk offset", "echo '_NET_WORKAREA = 4294936223, 0, 1280, 1000'", screen, on_the_screen},
        {"a work area off the screen", "echo '_NET_WORKAREA = 1000, 0, 1280, 1000'", screen, on_the_screen},
        {"a tiny screen", "echo '_NET_WORKAREA = 0, 0, 200, 100'", "echo '  Width: 200'; echo '  Height: 100'",
         " size 84,48 position 0,0 position 100,0"},
        {"an xprop that hangs", hangs.c_str(), screen, on_the_screen},
        {"both hang", hangs.c_str(), hangs.c_str(), laptop},
        {"both hang, their children too", "sleep 600; exit 0", "sleep 600; exit 0", laptop},
    };
    for (const AreaCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bin = dirs.emplace_back(make_temp_dir());
        for (const auto& [tool, does] : {std::pair{"xprop", c.xprop}, std::pair{"xwininfo", c.xwininfo}}) {
            write_file(bin + "/" + tool, std::string("#!/bin/sh\n") + does + "\n");
            fs::permissions(bin + "/" + tool, fs::perms::owner_all);
        }
        EXPECT_EQ(windows_placed(bin), std::string(c.placed) + "\n");
    }
}

// The windows' sizes that docs/pictures.md gives ("667×613 plots on
// 1366×768, ...") are those the window part makes of each screen.
TEST_F(UsersMachineTest, TheWindowSizesTheDocsGiveAreThoseTheScreensGet)
{
    const std::string docs = read_file((fs::path(TWINFLUX_PLOTS_DIR) / ".." / "docs" / "pictures.md").string());
    const std::regex sizes("([0-9]+)×([0-9]+)(?: plots)? on\\s+([0-9]+)×([0-9]+)");
    int said = 0;
    for (auto m = std::sregex_iterator(docs.begin(), docs.end(), sizes); m != std::sregex_iterator(); ++m, ++said) {
        const std::string screen = (*m)[3].str() + "x" + (*m)[4].str();
        SCOPED_TRACE(m->str());
        const std::string bin = dirs.emplace_back(make_temp_dir());
        write_file(bin + "/xprop", "#!/bin/sh\nexit 1\n");
        write_file(bin + "/xwininfo", "#!/bin/sh\necho '  Width: " + (*m)[3].str() + "'; echo '  Height: " + (*m)[4].str() + "'\n");
        for (const char* tool : {"/xprop", "/xwininfo"}) {
            fs::permissions(bin + tool, fs::perms::owner_all);
        }
        const std::string placed = windows_placed(bin);
        EXPECT_EQ(placed.substr(0, placed.find(" position")), " size " + (*m)[1].str() + "," + (*m)[2].str()) << screen;
    }
    EXPECT_GE(said, 5) << "docs/pictures.md gives fewer sizes than it did";
}

// The widths docs/pictures.md gives for a window drawn taller than wide and
// for a narrow one, each with the work areas that give it side by side, are
// where the window part's windows turn so: just under both, they are; at
// them, they are not, and the window is as wide as said.
TEST_F(UsersMachineTest, TheWindowWidthsTheDocsGiveAreWhereTheWindowsTurn)
{
    const std::string docs =
        std::regex_replace(read_file((fs::path(TWINFLUX_PLOTS_DIR) / ".." / "docs" / "pictures.md").string()), std::regex("\\s+"), " ");
    struct Turn {
        const char* name;
        std::regex said;
        std::function<bool(int width, int height, const std::string& narrow)> holds;
    };
    const Turn turns[] = {
        {"taller than wide",
         std::regex("A window under ([0-9]+) pixels wide \\(side by side: on work areas under ([0-9]+) pixels wide\\) is drawn taller than wide"),
         [](int width, int height, const std::string&) { return height > width; }},
        {"narrow", std::regex("one under ([0-9]+) pixels wide \\(work areas under ([0-9]+) pixels wide\\) is narrow"),
         [](int, int, const std::string& narrow) { return narrow == "1"; }},
    };
    for (const Turn& turn : turns) {
        SCOPED_TRACE(turn.name);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(docs, m, turn.said)) << "docs/pictures.md no longer says where a window is " << turn.name;
        const int window_width = std::stoi(m[1].str());
        const int area_width = std::stoi(m[2].str());
        // Tall enough for a window of any height, not so tall as to stack them.
        for (const int width : {area_width - 1, area_width}) {
            SCOPED_TRACE("a screen " + std::to_string(width) + " wide");
            const std::string bin = dirs.emplace_back(make_temp_dir());
            write_file(bin + "/xprop", "#!/bin/sh\nexit 1\n");
            write_file(bin + "/xwininfo", "#!/bin/sh\necho '  Width: " + std::to_string(width) + "'; echo '  Height: 1000'\n");
            for (const char* tool : {"/xprop", "/xwininfo"}) {
                fs::permissions(bin + tool, fs::perms::owner_all);
            }
            const std::string placed = windows_placed(bin, "sprintf(' narrow %d', narrow)");
            std::smatch size;
            ASSERT_TRUE(std::regex_search(placed, size, std::regex("^ size ([0-9]+),([0-9]+) position .* narrow ([01])\n$")))
                << placed;
            const int w = std::stoi(size[1].str());
            const int h = std::stoi(size[2].str());
            const bool under = width < area_width;
            EXPECT_EQ(turn.holds(w, h, size[3].str()), under) << placed;
            if (under) {
                EXPECT_LT(w, window_width) << placed;
            } else {
                EXPECT_EQ(w, window_width) << placed;
            }
        }
    }
}

// The same with the real tools, on a real X server whose window manager
// set a work area of zero.
TEST_F(UsersMachineTest, TheWindowsTakeTheScreenWhereTheWorkAreaIsZero)
{
    if (const std::string gone = missing({"Xvfb", "xprop", "xwininfo"}); !gone.empty()) {
        if (std::getenv("TWINFLUX_REQUIRE_DISPLAY") != nullptr) {
            FAIL() << gone << " required here but not on PATH";
        }
        GTEST_SKIP() << gone << " not on PATH (Debian: xvfb, x11-utils)";
    }
    const DisplayClaim claim;
    ASSERT_GE(claim.number, 0) << "no display number from " << FIRST_CLAIMED_DISPLAY << " on is free";
    const std::string log = dirs.emplace_back(make_temp_dir()) + "/xvfb.log";
    const pid_t xvfb = start_xvfb(claim.number, "1280x1024x24", log, false);
    ASSERT_GT(xvfb, 0) << "Xvfb did not report display " << claim.number << " within " << wait_seconds()
                       << " s: " << read_file(log);
    const std::string display = ":" + std::to_string(claim.number);
    int status = 0;
    capture("DISPLAY=" + display + " xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA '0, 0, 0, 0'", &status);
    EXPECT_EQ(status, 0);
    setenv("DISPLAY", display.c_str(), 1);
    EXPECT_EQ(windows_placed(dirs.emplace_back(make_temp_dir())), " size 624,574 position 0,0 position 640,0\n");
    unsetenv("DISPLAY");
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
}

struct NoDisplayCase {
    const char* name;
    const char* given;  // gnuplot's arguments before the script, or GNUTERM=x11's
    const char* says;   // the script's line, after its name
};

// x11 picked by hand where no X display answers (none named, one that is
// silent, a socket left behind): each script says so in its line, or
// nothing of its own when GNUTERM names x11, ends, and leaves nothing
// running, also not the gnuplot that would hold its window; gnuplot's x11
// would wait for good on a display that never answers.
TEST_F(UsersMachineTest, X11PickedByHandWithoutADisplayEndsAndLeavesNothingRunning)
{
    if (capture("gnuplot -e 'print GPVAL_TERMINALS' 2>&1").find(" x11") == std::string::npos) {
        GTEST_SKIP() << "this gnuplot has no x11 terminal";
    }
    const NoDisplayCase picks[] = {
        {"window='x11'", "-e \"window='x11'\"", ": no X display answers, so no x11 window opens\n"},
        {"GNUTERM=x11", "GNUTERM=x11", ""},
    };
    const DisplayClaim claim;
    ASSERT_GE(claim.number, 0) << "no display number from " << FIRST_CLAIMED_DISPLAY << " on is free";
    for (const char* display : {"none", "silent", "stale"}) {
        for (const NoDisplayCase& pick : picks) {
            for (const char* script : {"setting.plt", "setting2.plt"}) {
                SCOPED_TRACE(std::string(pick.name) + ", display " + display + ", " + script);
                DisplaySetup setup;
                std::string env = "env -u DISPLAY -u WAYLAND_DISPLAY -u GNUTERM";
                if (std::string(display) != "none") {
                    if (std::string(display) == "silent") {
                        setup.serve(listen_unix(x_socket_path(claim.number)), false);
                    } else {
                        setup.stale(x_socket_path(claim.number));
                    }
                    env += " DISPLAY=:" + std::to_string(claim.number);
                }
                const bool by_gnuterm = std::string(pick.given).rfind("GNUTERM", 0) == 0;
                const std::string dir = fs::canonical(plot_dir()).string();
                int status = 0;
                capture("cd " + shell_quote(dir) + " && " + env + (by_gnuterm ? std::string(" ") + pick.given : "") +
                            " timeout -s KILL " + std::to_string(static_cast<int>(wait_seconds())) + " gnuplot -persist " +
                            (by_gnuterm ? "" : pick.given) + " " + script + " </dev/null >/dev/null 2>../" +
                            fs::path(dir).filename().string() + ".err",
                        &status);
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
                const std::string err = read_file(dir + ".err");
                if (*pick.says != '\0') {
                    EXPECT_EQ(err, script + std::string(pick.says));
                } else {
                    for (const std::string& line : lines_of(err)) {
                        EXPECT_EQ(line.rfind("setting", 0), std::string::npos) << err;
                    }
                }
                // A gnuplot that the script started in the background (to hold
                // the window), given the time it takes to give up.
                std::vector<pid_t> left;
                eventually([&] { return (left = processes_working_in(dir)).empty(); }, wait_seconds());
                std::string named;
                for (const pid_t pid : left) {
                    named += " " + read_file("/proc/" + std::to_string(pid) + "/comm");
                    kill(pid, SIGKILL);
                }
                EXPECT_TRUE(left.empty()) << "left running:" << named;
                fs::remove(dir + ".err");
                fs::remove(x_socket_path(claim.number));
            }
        }
    }
}

#ifdef TWINFLUX_SHELL_FAILS_SHIM
// A shell that cannot start (its exec failing on a busy machine) answers
// nothing, which is no answer about the table: with each of a script's
// first shells failing in turn (the table's check among them), run by hand
// beside a whole table, neither script says the table is missing or odd,
// and each draws its picture.
TEST_F(UsersMachineTest, AShellThatCannotStartIsNoMissingTable)
{
    for (const char* script : {"setting.plt", "setting2.plt"}) {
        for (int n = 1; n <= 4; ++n) {
            SCOPED_TRACE(std::string(script) + ", shell " + std::to_string(n) + " fails");
            const std::string dir = fs::canonical(plot_dir()).string();
            const std::string counter = dirs.emplace_back(make_temp_dir()) + "/shells";
            int status = 0;
            capture("cd " + shell_quote(dir) + " && env -u DISPLAY -u WAYLAND_DISPLAY LD_PRELOAD=" TWINFLUX_SHELL_FAILS_SHIM
                    " TWINFLUX_SHELL_COUNTER=" + shell_quote(counter) + " TWINFLUX_FAILED_SHELLS=" + std::to_string(n) +
                        " timeout -s KILL " + std::to_string(static_cast<int>(wait_seconds())) + " gnuplot " + script +
                        " </dev/null >/dev/null 2>../" + fs::path(dir).filename().string() + ".err",
                    &status);
            const std::string err = read_file(dir + ".err");
            fs::remove(dir + ".err");
            EXPECT_TRUE(WIFEXITED(status)) << "wait status " << status;
            EXPECT_EQ(err.find("there is no Twinflux.dat"), std::string::npos) << err;
            EXPECT_EQ(err.find("holds no table"), std::string::npos) << err;
            expect_png(dir + (std::string(script) == "setting.plt" ? "/attractor.png" : "/parting.png"), 1200, 900);
            EXPECT_GE(fs::exists(counter) ? fs::file_size(counter) : 0, static_cast<std::uintmax_t>(n)) << "fewer shells";
        }
    }
}
#endif

// A Twinflux.dat that is no table of two trajectories, run by hand: the one
// line that says so, nothing drawn, status 1, from each script.
TEST_F(UsersMachineTest, ATableOfNoTrajectoriesGetsOneLine)
{
    const std::string table = read_file(plot_dir() + "/Twinflux.dat");
    std::string nan_rows, nan_times;
    for (int i = 0; i < 50; ++i) {
        nan_rows += std::to_string(i) + ".000000 nan nan nan nan nan nan \r\n";
    }
    std::istringstream rows(table);
    for (std::string row; nan_times.size() < 20000 && std::getline(rows, row);) {
        nan_times += "nan" + row.substr(row.find(' ')) + "\n";
    }
    const std::pair<const char*, std::string> cases[] = {
        {"all NaN", nan_rows},
        {"two rows", table.substr(0, table.find('\n', table.find('\n') + 1) + 1)},
        {"NaN times", nan_times},
        {"empty", ""},
    };
    for (const auto& [name, text] : cases) {
        for (const char* script : {"setting.plt", "setting2.plt"}) {
            SCOPED_TRACE(std::string(name) + ", " + script);
            const std::string dir = plot_dir(false);
            write_file(dir + "/Twinflux.dat", text);
            int status = 0;
            const std::string err =
                capture("cd " + shell_quote(dir) + " && env -u DISPLAY -u WAYLAND_DISPLAY timeout 60 gnuplot -persist "
                        + script + " 2>&1", &status);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
            EXPECT_EQ(err, std::string(script) + ": Twinflux.dat holds no table of two trajectories to draw "
                                                 "(twinflux writes one, then runs the scripts)\n");
            for (const char* picture : PICTURES) {
                EXPECT_FALSE(fs::exists(dir + "/" + picture)) << picture;
            }
        }
    }
}

// A second run started in the same folder while the first draws parting.png
// (0.2 to 0.3 s in, as a double click does) waits for it: each run's
// pictures are its own and whole, and neither says otherwise.
TEST_F(UsersMachineTest, ASecondRunInTheSameFolderLeavesBothRunsTrue)
{
    const std::string dir = plot_dir();
    // The same folder by another name, for the second run's own output files.
    const std::string same = dirs.emplace_back(make_temp_dir()) + "/same";
    fs::create_directory_symlink(dir, same);
    const pid_t first = start_program(TWINFLUX_EXE, dir, options({}));
    EXPECT_TRUE(eventually([&] { return fs::exists(dir + "/parting.png"); }));
    const pid_t second = start_program(TWINFLUX_EXE, same, options({}));
    const RunResult r1 = finish_program(first, dir, RUN_LIMIT);
    const RunResult r2 = finish_program(second, same, RUN_LIMIT);
    for (const RunResult* r : {&r1, &r2}) {
        EXPECT_FALSE(r->timed_out);
        EXPECT_EQ(r->status, 0) << r->err;
        EXPECT_EQ(r->err, "");
    }
    for (const char* picture : PICTURES) {
        EXPECT_TRUE(whole(dir + "/" + picture)) << picture;
    }
}

} // namespace
