// Live windows on a real X server (Xvfb): the windows that gnuplot shows,
// that they fit, stay and turn under the mouse. CI sets
// TWINFLUX_REQUIRE_DISPLAY so that none of these can skip there.

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "descendants.h"
#include "looks.h"
#include "pictures.h"
#include "process.h"
#include "servers.h"

namespace fs = std::filesystem;

namespace {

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
        // A temporary folder of this test's own for all it starts: gnuplot_qt
        // names its socket there after its gnuplot's pid, and a socket that a
        // killed one left in /tmp makes a later gnuplot of that pid complain
        // ("cannot open server"). It goes with the test's other folders.
        const char* before = std::getenv("TMPDIR");
        tmpdir_before = before != nullptr ? std::optional<std::string>(before) : std::nullopt;
        const std::string tmp = dirs.emplace_back(make_temp_dir());
        setenv("TMPDIR", tmp.c_str(), 1);
        // A number of this test's own, held while its server lives; Xvfb
        // reports the number once it serves, over TCP too.
        claim = std::make_unique<DisplayClaim>();
        const int n = claim->number;
        ASSERT_GE(n, 0) << "no display number from " << FIRST_CLAIMED_DISPLAY << " to "
                        << FIRST_CLAIMED_DISPLAY + CLAIMED_DISPLAYS - 1 << " is free";
        const std::string log = dirs.emplace_back(make_temp_dir()) + "/xvfb.log";
        xvfb = start_xvfb(n, screen_size() + "x24", log, true);
        ASSERT_GT(xvfb, 0) << "Xvfb did not report display " << n << " within " << wait_seconds()
                           << " s: " << read_file(log);
        number = n;
        display = ":" + std::to_string(n);
    }

    // The screen's size, WxH.
    virtual std::string screen_size() const { return "1366x768"; }

    // Starts a shell command in dir, in a process group of its own, ended by
    // TearDown with all it starts; its output goes to dir's neighbours .out and .err.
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
        return pid;
    }

    // The id of the window with this title, once it shows, or "" when it
    // has not shown by the deadline.
    std::string await_window(const std::string& title)
    {
        std::string id;
        eventually([&] { return !(id = window(title)).empty(); });
        return id;
    }

    // Whether a drag with the first button changes what the window shows,
    // once drawn (the redraw may take its time on a busy machine).
    bool turns(const std::string& id, const std::string& dir)
    {
        x("xdotool windowraise " + id + " sleep 0.3");
        const std::string before = drawn(id, dir + "/before.png");
        EXPECT_GT(before.size(), 10000u);
        x("xdotool mousemove --window " + id + " 500 400 sleep 0.2 mousedown 1"
          " mousemove_relative 40 10 sleep 0.1 mousemove_relative 40 10 sleep 0.1 mousemove_relative 40 10"
          " sleep 0.1 mouseup 1");
        return before.size() > 10000 && eventually([&] {
                   const std::string after = screenshot(id, dir + "/after.png");
                   return after.size() > 10000 && after != before;
               }, wait_seconds(), 0.5);
    }

    void TearDown() override
    {
        // The server first, so that it removes its socket and lock; then its
        // clients and whatever else the test left running.
        if (xvfb > 0) {
            kill(xvfb, SIGTERM);
            waitpid(xvfb, nullptr, 0);
        }
        end_descendants();
        claim.reset();
        // The folder goes with the test: a next test in this process makes its own there.
        if (tmpdir_before) {
            setenv("TMPDIR", tmpdir_before->c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
        PictureTest::TearDown();
    }

    std::optional<std::string> tmpdir_before;

    // An X client's command on this display. It may not wait for good: an
    // xdotool blocked on a server that a window holds ends at the deadline.
    std::string x(const std::string& command, double limit = wait_seconds(), int* status = nullptr)
    {
        return capture("DISPLAY=" + display + " timeout -k 5 " + std::to_string(static_cast<int>(limit)) + " " +
                           command,
                       status);
    }

    // The id of the window with this title, or "" when there is none. A
    // search that hangs (seen once on a loaded two-core machine) is ended
    // soon, so that the next one within a wait's deadline may find it.
    std::string window(const std::string& title)
    {
        std::string pattern = "^";
        for (char c : title) {
            pattern += std::string(std::strchr("()[].*+?^$|\\", c) != nullptr ? "\\" : "") + c;
        }
        int status = 0;
        std::string id = x("xdotool search --name " + shell_quote(pattern + "$") + " 2>/dev/null", 10, &status);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 124) {
            ++hung_searches;
        }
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
        eventually([&] {
            const std::string now = screenshot(id, path);
            same = now.size() > 10000 && now == last ? same + 1 : 0;
            last = now;
            return same >= 5;
        }, wait_seconds(), 0.2);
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
        capture("cd " + shell_quote(dir) + " && setsid env -u WAYLAND_DISPLAY GDK_BACKEND=x11 DISPLAY=" + display +
                    " gnuplot -persist -e \"window='" + terminal + "'\" " + script + " </dev/null >/dev/null 2>gnuplot.err",
                &status);
        // What gnuplot said, for a failure's message.
        const std::string said = capture("cat " + shell_quote(dir + "/gnuplot.err"));
        EXPECT_EQ(status, 0) << said;
        id = await_window(title);
        ASSERT_FALSE(id.empty()) << "no " << terminal << " window within " << wait_seconds() << " s ("
                                 << hung_searches << " searches hung); gnuplot said: " << said;
    }

    // The program, run in dir with DISPLAY as given and more variables after
    // it, in a group of its own, with a limit on the run when positive; the
    // gnuplots that hold its windows live on until TearDown.
    RunResult run_on_display(const std::string& dir, const std::string& display_name,
                             const std::vector<std::string>& more = {}, double time_limit = 0)
    {
        const char* path = std::getenv("PATH");
        RunOptions options =
            on_path(path != nullptr ? path : "/usr/bin:/bin", {"DISPLAY=" + display_name, "WAYLAND_DISPLAY"});
        options.env.insert(options.env.end(), more.begin(), more.end());
        options.own_group = true;
        options.time_limit = time_limit;
        return run_program(TWINFLUX_EXE, dir, options);
    }

    std::unique_ptr<DisplayClaim> claim;
    int hung_searches = 0;  // xdotool searches ended at their limit
    pid_t xvfb = -1;
    int number = -1;
    std::string display;
};

TEST_F(LiveWindowTest, BothWindowsOpenTheRunReturnsAndTheAttractorStillTurns)
{
    const std::string dir = plot_dir();
    const RunResult r = run_on_display(dir, display);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    expect_png(dir + "/attractor.png", 1200, 900);
    expect_animation(dir + "/parting.gif");

    // The program has returned; its windows are there and stay.
    const std::string attractor = await_window("twinflux: the attractor (drag to rotate)");
    const std::string parting = await_window("twinflux: how the two part");
    ASSERT_FALSE(attractor.empty()) << "no attractor window within " << wait_seconds() << " s";
    ASSERT_FALSE(parting.empty()) << "no parting window within " << wait_seconds() << " s";

    // Side by side, each fitting a laptop's screen.
    const Geometry left = geometry(attractor);
    const Geometry right = geometry(parting);
    expect_fits_a_laptop(left, "the attractor");
    expect_fits_a_laptop(right, "the parting");
    EXPECT_LE(left.x + left.width + 16, right.x) << "the windows overlap";

    // A drag with the first button turns the attractor.
    EXPECT_TRUE(turns(attractor, dir)) << "the attractor did not turn within " << wait_seconds() << " s of a drag";

    // Nothing a user does in the parting window changes its two panels.
    x("xdotool windowraise " + parting + " sleep 0.3");
    drawn(parting, dir + "/still.png");
    x("xdotool mousemove --window " + parting + " 500 600 click 4 click 4 click 5 sleep 0.2"
      " mousedown 3 mousemove_relative 100 50 mouseup 3 click 3 key --window " + parting + " a l g e u"
      " sleep 0.3 mousemove --window " + parting + " 110 20 click 1 sleep 0.5");
    drawn(parting, dir + "/used.png");
    // Only the plot counts: the status line below it shows where the mouse is.
    auto plot_area = [&](const std::string& png) {
        return capture("convert " + shell_quote(png) + " -crop 660x600+0+40 +repage ppm:- | md5sum");
    };
    EXPECT_EQ(plot_area(dir + "/still.png"), plot_area(dir + "/used.png"));
}

// A screen under a window manager (openbox), with a panel on its left
// (a window whose strut the work area leaves out) where panel > 0.
struct Screen {
    const char* name;
    int width, height, panel;
};

void PrintTo(const Screen& s, std::ostream* os)
{
    *os << s.name;
}

// Under a window manager (openbox), on screens of several sizes, some with
// a panel on the left: each window opens whole, as large as half the work
// area allows, the two side by side inside it with their frames, each with
// nothing drawn at its edges (a title, a key or a word cut there). (A qt
// parting window once opened cut short, fixed sizes overlapped on a small
// screen and filled a corner of a large one, and at 800x600 the titles ran
// off both ends.)
class ManagedWindowTest : public LiveWindowTest, public testing::WithParamInterface<Screen> {
protected:
    std::string screen_size() const override
    {
        return std::to_string(GetParam().width) + "x" + std::to_string(GetParam().height);
    }

    // The frame's widths as the window manager gives them: left, right, top, bottom.
    std::vector<int> frame(const std::string& id)
    {
        std::string text = x("xprop -id " + id + " _NET_FRAME_EXTENTS");
        std::vector<int> sides;
        const std::size_t eq = text.find('=');
        std::istringstream in(eq == std::string::npos ? "" : text.substr(eq + 1));
        for (std::string n; std::getline(in, n, ',');) {
            sides.push_back(std::atoi(n.c_str()));
        }
        return sides;
    }

    // The dark pixels of a window's picture in its outer three columns, from
    // below its toolbar to above its status line: text or a box cut by the
    // edge. None when convert fails or prints anything but a count, a
    // failure of the test: an unread picture is no clean edge.
    std::optional<int> dark_at_the_edges(const std::string& png, int width, int height)
    {
        int dark = 0;
        for (const int left : {0, width - 3}) {
            const std::string crop = "3x" + std::to_string(height - 80) + "+" + std::to_string(left) + "+50";
            int status = 0;
            const std::string count = capture("convert " + shell_quote(png) + " -crop " + crop +
                                                  " +repage -colorspace Gray -threshold 50% -negate -format '%[fx:round(mean*w*h)]' info:",
                                              &status);
            if (status != 0 || count.empty() || count.size() > 9 ||
                count.find_first_not_of("0123456789") != std::string::npos) {
                ADD_FAILURE() << "convert counted no dark pixels at " << crop << " of " << png << " (wait status " << status
                              << "): \"" << count << "\"";
                return std::nullopt;
            }
            dark += std::stoi(count);
        }
        return dark;
    }
};

TEST_P(ManagedWindowTest, BothWindowsFitTheWorkAreaSideBySideAndWhole)
{
    if (const std::string gone = missing({"openbox", "xprop", "xmessage"}); !gone.empty()) {
        if (std::getenv("TWINFLUX_REQUIRE_DISPLAY") != nullptr) {
            FAIL() << gone << " required here but not on PATH";
        }
        GTEST_SKIP() << gone << " not on PATH (Debian: openbox, x11-utils)";
    }
    const Screen screen = GetParam();
    const std::string dir = plot_dir();
    // The window manager, ended with the test's other processes; it is ready
    // once the root window names it.
    start_by_hand(dir, "DISPLAY=" + display + " exec openbox");
    ASSERT_TRUE(eventually([&] { return x("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos; }))
        << "openbox did not start within " << wait_seconds() << " s";
    if (screen.panel > 0) {
        // A panel: a window that keeps its strut's width of the screen's left.
        start_by_hand(dirs.emplace_back(make_temp_dir()), "DISPLAY=" + display + " exec xmessage -name twinflux-panel -geometry " +
                                                   std::to_string(screen.panel) + "x200+0+0 panel");
        std::string panel;
        ASSERT_TRUE(eventually([&] {
            panel = x("xdotool search --classname '^twinflux-panel$' 2>/dev/null", 10);
            return !panel.empty();
        })) << "no panel within " << wait_seconds() << " s";
        panel = panel.substr(0, panel.find('\n'));
        x("xprop -id " + panel + " -f _NET_WM_STRUT 32c -set _NET_WM_STRUT '" + std::to_string(screen.panel) + ", 0, 0, 0'");
        const std::string area = "_NET_WORKAREA(CARDINAL) = " + std::to_string(screen.panel) + ", 0, " +
                                 std::to_string(screen.width - screen.panel) + ", " + std::to_string(screen.height);
        ASSERT_TRUE(eventually([&] { return x("xprop -root _NET_WORKAREA").rfind(area, 0) == 0; }))
            << "openbox left the panel out of its work area within " << wait_seconds() << " s: "
            << x("xprop -root _NET_WORKAREA");
    }
    const RunResult r = run_on_display(dir, display);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const int area_width = screen.width - screen.panel;
    struct Outer {
        int left, right, top, bottom;
    };
    std::vector<Outer> outers;
    for (const char* title : {"twinflux: the attractor (drag to rotate)", "twinflux: how the two part"}) {
        SCOPED_TRACE(title);
        const std::string id = await_window(title);
        ASSERT_FALSE(id.empty());
        std::vector<int> sides;
        ASSERT_TRUE(eventually([&] { return (sides = frame(id)).size() == 4; })) << "no frame";
        // Once placed: the window manager may move and size a window after it shows.
        Geometry g;
        Geometry last = geometry(id);
        eventually([&] {
            g = geometry(id);
            const bool same = g.x == last.x && g.y == last.y && g.width == last.width && g.height == last.height;
            last = g;
            return same && g.width > 0;
        }, wait_seconds(), 0.5);
        const Outer o{g.x - sides[0], g.x + g.width + sides[1], g.y - sides[2], g.y + g.height + sides[3]};
        EXPECT_GE(o.left, screen.panel);
        EXPECT_GE(o.top, 0);
        EXPECT_LE(o.right, screen.width);
        EXPECT_LE(o.bottom, screen.height) << "the status line runs off the screen";
        EXPECT_GE(g.width, 0.45 * area_width) << "narrower than half the work area allows";
        EXPECT_GE(g.height, 0.75 * screen.height) << "cut short";
        const std::string png = dir + "/" + std::to_string(outers.size()) + ".png";
        drawn(id, png);
        ASSERT_TRUE(fs::is_regular_file(png) && fs::file_size(png) > 0) << "no picture of the window: " << png;
        EXPECT_EQ(dark_at_the_edges(png, g.width, g.height), std::optional<int>(0)) << "drawn up to the window's edge: " << png;
        outers.push_back(o);
    }
    ASSERT_EQ(outers.size(), 2u);
    EXPECT_LE(outers[0].right, outers[1].left) << "the windows overlap";
}

INSTANTIATE_TEST_SUITE_P(Screens, ManagedWindowTest,
                         testing::Values(Screen{"800x600", 800, 600, 0}, Screen{"1024x768", 1024, 768, 0},
                                         Screen{"1280x720", 1280, 720, 0}, Screen{"1920x1080", 1920, 1080, 0},
                                         Screen{"1024x768_panel_left", 1024, 768, 120},
                                         Screen{"1366x600", 1366, 600, 0}),
                         [](const testing::TestParamInfo<Screen>& info) { return std::string(info.param.name); });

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
    EXPECT_FALSE(await_window("twinflux: the attractor (drag to rotate)").empty())
        << "no attractor window within " << wait_seconds() << " s";
    EXPECT_FALSE(await_window("twinflux: how the two part").empty())
        << "no parting window within " << wait_seconds() << " s";
}

INSTANTIATE_TEST_SUITE_P(, LiveDisplayFormTest, testing::Values("unix:N", "127.0.0.1:N.0"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return info.index == 0 ? std::string("unix") : std::string("tcp");
                         });

// GTK tries a named Wayland socket before X, and waits on one that took the
// connection for good: beside it the windows open on X all the same.
class LiveXBesideABadWaylandTest : public LiveWindowTest, public testing::WithParamInterface<Reply> {};

TEST_P(LiveXBesideABadWaylandTest, BothWindowsOpenOnXAndTheRunEnds)
{
    const std::string runtime = dirs.emplace_back(make_temp_dir());
    DisplaySetup wayland;
    wayland.serve(listen_unix(runtime + "/wayland-tf"), GetParam());
    const std::string dir = plot_dir();
    const RunResult r = run_on_display(dir, display, {"WAYLAND_DISPLAY=wayland-tf", "XDG_RUNTIME_DIR=" + runtime},
                                       wait_seconds());
    EXPECT_FALSE(r.timed_out) << "still running after " << wait_seconds() << " s";
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(without_slow_start_warning(r.err), "");
    expect_png(dir + "/attractor.png", 1200, 900);
    expect_png(dir + "/parting.png", 1200, 900);
    expect_animation(dir + "/parting.gif");
    EXPECT_FALSE(await_window("twinflux: the attractor (drag to rotate)").empty());
    EXPECT_FALSE(await_window("twinflux: how the two part").empty());
}

INSTANTIATE_TEST_SUITE_P(, LiveXBesideABadWaylandTest, testing::Values(Reply::silent, Reply::junk_after_request),
                         [](const testing::TestParamInfo<Reply>& info) {
                             return info.param == Reply::silent ? std::string("silent") : std::string("junk");
                         });

TEST_F(LiveWindowTest, AQtWindowPickedByHandStillTurnsWhenRunFromAnOddFolder)
{
    // The qt window's own gnuplot, in the background, keeps it live; it gets
    // the script's path, shell characters and all, as data.
    const std::string parent = dirs.emplace_back(make_temp_dir());
    const std::string dir = parent + "/a $(touch ran) \"q\" 'b'";
    fs::create_directory(dir);
    fs::copy_file(plot_dir() + "/Twinflux.dat", dir + "/Twinflux.dat");
    copy_scripts(dir);
    const pid_t pid = start_by_hand(dir, "DISPLAY=" + display + " exec gnuplot -e 'window=\"qt\"' " +
                                             shell_quote(dir + "/setting.plt"));
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_file(dir + ".err"), "");
    const std::string id = await_window("twinflux: the attractor (drag to rotate)");
    ASSERT_FALSE(id.empty()) << "no qt window within " << wait_seconds() << " s";
    // Time for a background gnuplot that did not wait to end, and its window with it.
    usleep(2000000);
    ASSERT_EQ(window("twinflux: the attractor (drag to rotate)"), id) << "the qt window closed";
    EXPECT_TRUE(turns(id, parent)) << "the qt window did not turn within " << wait_seconds() << " s of a drag";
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
    EXPECT_TRUE(turns(id, dir)) << "the attractor did not turn within " << wait_seconds() << " s of a drag";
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
    EXPECT_TRUE(turns(id, dir)) << "the attractor did not turn within " << wait_seconds() << " s of a drag";
    drawn(id, dir + "/turned.png");
    const double shown = coloured(dir + "/turned.png");
    // (The together line drawn last covers some of their colour.)
    EXPECT_GT(shown, 0.02) << "no curves to begin with";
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

// The x11 parting window's grey words (the moments', the band's) stay
// between its lower panel's left and right borders in 9x15, where the
// moments' words once ran over the left axis and the band's past the
// right. (x11 draws no smoothed edges, whose greys would count here.)
TEST_F(LiveWindowTest, TheX11PartingWindowsWordsStayInsideThePanel)
{
    const std::string dir = plot_dir();
    std::string id;
    show_by_hand(dir, "x11", id, "setting2.plt", "twinflux: how the two part");
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    const std::string png = dir + "/parting.png";
    drawn(id, png);
    std::istringstream size(capture("identify -format '%w %h' " + shell_quote(png)));
    int w = 0, h = 0;
    size >> w >> h;
    const std::string rgb = capture("convert " + shell_quote(png) + " -depth 8 rgb:-");
    ASSERT_EQ(rgb.size(), static_cast<std::size_t>(3 * w * h));
    auto is = [&](int x, int y, int r, int gr, int b, int fuzz) {
        const auto* p = reinterpret_cast<const unsigned char*>(rgb.data()) + 3 * static_cast<std::size_t>(y * w + x);
        return std::abs(p[0] - r) <= fuzz && std::abs(p[1] - gr) <= fuzz && std::abs(p[2] - b) <= fuzz;
    };
    // The lower panel's borders: the columns that are black over much of it.
    const int top = h * 55 / 100, bottom = h * 90 / 100;
    auto border = [&](int x) {
        int n = 0;
        for (int y = top; y < bottom; ++y) {
            n += is(x, y, 0, 0, 0, 60);
        }
        return n > (bottom - top) / 2;
    };
    int left = 0, right = w - 1;
    while (left < w / 3 && !border(left)) {
        ++left;
    }
    while (right > 2 * w / 3 && !border(right)) {
        --right;
    }
    ASSERT_LT(left, w / 3) << "no left border";
    ASSERT_GT(right, 2 * w / 3) << "no right border";
    int outside = 0, leftmost = w;
    for (int y = top - h / 10; y < bottom; ++y) {
        for (int x = 0; x < w; ++x) {
            const long mark = std::strtol(PICTURES_MARKS + 1, nullptr, 16);  // the moments' words' grey
            const bool grey = is(x, y, static_cast<int>(mark >> 16), static_cast<int>(mark >> 8 & 0xff), static_cast<int>(mark & 0xff), 24);
            outside += (x < left || x > right) && grey;
            leftmost = grey ? std::min(leftmost, x) : leftmost;
        }
    }
    EXPECT_EQ(outside, 0) << "grey words outside the panel's borders at x " << left << " to " << right;
    // The band's words, the leftmost, not right at the axis.
    EXPECT_GE(leftmost - left, 8) << "the band's words at x " << leftmost << ", the axis at " << left;
    x("xdotool windowclose " + id + " 2>/dev/null");
}

// x11 draws enhanced text's markup as it is, "10^{-6}": its parting window
// says powers plainly, in 9x15, whose period is not a comma, with words
// short enough for the panel (the rest of the window's text, the table's).
TEST_F(LiveWindowTest, TheX11PartingWindowSaysPowersPlainlyInAFontWithRoundPeriods)
{
    const std::string dir = plot_dir();
    int status = 0;
    const std::string said = capture(
        "cd " + shell_quote(dir) + " && DISPLAY=" + display +
            " gnuplot -e \"window='x11'\" setting2.plt -e 'set table \"drawn.txt\"; last_panel = \"show label\";"
            " @parting; unset table; show terminal' 2>&1",
        &status);
    EXPECT_EQ(status, 0) << said;
    EXPECT_NE(said.find("terminal type is x11"), std::string::npos) << said;
    EXPECT_NE(said.find(" font \"9x15\""), std::string::npos) << said;
    EXPECT_NE(said.find("\"rounding: up to 5 units of the last digit (1e-6)\""), std::string::npos) << said;
    const std::string drawn = read_file(dir + "/drawn.txt");
    EXPECT_NE(drawn.find("# Curve title: \"Lyapunov growth, exp(0.906 t)\""), std::string::npos) << drawn.substr(0, 2000);
    EXPECT_NE(drawn.find(" 1e-6 "), std::string::npos);
    for (const std::string& text : {said, drawn}) {
        EXPECT_EQ(text.find("^{"), std::string::npos) << text.substr(0, 2000);
    }
}

} // namespace

