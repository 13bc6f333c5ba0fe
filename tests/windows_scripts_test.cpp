// The scripts' Windows branch, driven here with the real gnuplot: the
// scripts take gnuplot for the Windows one when its terminals include
// "windows", which no Debian gnuplot has, so the test's copy of each script
// adds that name to GPVAL_TERMINALS where it is read, and nothing else.
// Stand-ins on PATH take the commands that branch hands to the command
// processor: "start" (cmd's, which detaches the window's wgnuplot), wgnuplot,
// and the animation's gnuplot, whose status the script reads back.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "pictures.h"
#include "process.h"

namespace fs = std::filesystem;

namespace {

// The script as gnuplot for Windows reads it.
std::string as_on_windows(const std::string& script)
{
    const std::string name = "GPVAL_TERMINALS";
    const std::string windows = "(GPVAL_TERMINALS . \" windows\")";
    std::string text = read_file((fs::path(TWINFLUX_PLOTS_DIR) / script).string());
    int found = 0;
    for (std::size_t at = 0; (at = text.find(name, at)) != std::string::npos; at += windows.size(), ++found) {
        text.replace(at, name.size(), windows);
    }
    EXPECT_GT(found, 0) << script << " no longer reads GPVAL_TERMINALS; this test must learn how it tells Windows";
    return text;
}

// A stand-in at bin/name that appends "name|arg|arg..." to bin/calls, then
// runs the shell text given.
void write_standin(const std::string& bin, const std::string& name, const std::string& then)
{
    const std::string path = bin + "/" + name;
    write_file(path, "#!/bin/sh\n{ printf '%s' " + name + "; printf '|%s' \"$@\"; echo; } >> \"$(dirname \"$0\")/calls\"\n" +
                         then + "\n");
    chmod(path.c_str(), 0755);
}

class WindowsBranchTest : public PictureTest {
protected:
    // Runs gnuplot -persist script in dir, as the program does, with the stand-ins first on PATH.
    RunResult plot(const std::string& script)
    {
        RunResult r{};
        const std::string command = "cd " + shell_quote(dir) + " && env -u DISPLAY -u WAYLAND_DISPLAY HOME=" +
                                    shell_quote(dir) + " PATH=" + shell_quote(bin + ":/usr/bin:/bin") + " " +
                                    shell_quote(gnuplot) + " -persist " + script + " 2>" + shell_quote(bin + "/err");
        int status = 0;
        r.out = capture(command, &status);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.err = read_file(bin + "/err");
        return r;
    }

    void SetUp() override
    {
        PictureTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        gnuplot = capture("command -v gnuplot");
        gnuplot = gnuplot.substr(0, gnuplot.find('\n'));
        dir = plot_dir();
        bin = dirs.emplace_back(make_temp_dir());
        for (const char* script : {"setting.plt", "setting2.plt"}) {
            write_file(dir + "/" + script, as_on_windows(script));
        }
        write_standin(bin, "start", "");
        write_standin(bin, "wgnuplot", "");
    }

    std::string calls() { return fs::exists(bin + "/calls") ? read_file(bin + "/calls") : ""; }

    std::string gnuplot;
    std::string dir;
    std::string bin;
};

// The attractor's window is held by a wgnuplot of its own, detached with
// cmd's start, so that the command processor returns at once.
TEST_F(WindowsBranchTest, TheAttractorsWindowIsADetachedWgnuplot)
{
    const RunResult r = plot("setting.plt");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(calls(), "start||wgnuplot|-e|holding=1|setting.plt\n");
    expect_png(dir + "/attractor.png", 1200, 900);
}

struct AnimationCase {
    const char* name;
    const char* animation;  // what the animation's gnuplot prints and how it ends
    int status;
    const char* err;
};

// The animation's gnuplot runs after parting.png (no print pipe there); what
// it says is passed on but its frame count, and its status read back; then
// the parting's window comes from a detached wgnuplot.
TEST_F(WindowsBranchTest, TheAnimationsStatusIsReadAndTheWindowDetached)
{
    const AnimationCase cases[] = {
        {"the animation succeeds", "echo '85 frames in animation sequence' >&2; exit 0", 0, ""},
        {"the animation fails", "echo 'gif: cannot write' >&2; echo '12 frames in animation sequence' >&2; exit 3", 1,
         "gif: cannot write\nsetting2.plt: parting.gif was not written completely (its gnuplot exited with status 3)\n"},
    };
    for (const AnimationCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(bin + "/calls");
        write_standin(bin, "gnuplot", c.animation);
        const RunResult r = plot("setting2.plt");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        // The animation is handed the moments this script found.
        EXPECT_EQ(calls(), "gnuplot|-e|animation=1; moments='18.425000000000001 23.925000000000001 23.68 4736'|"
                           "setting2.plt\nstart||wgnuplot|-persist|-e|showing=1|setting2.plt\n");
        expect_png(dir + "/parting.png", 1200, 900);
    }
}

} // namespace
