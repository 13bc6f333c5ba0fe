// The hand-off to gnuplot, with a stand-in that records its calls and with the
// real gnuplot on the real table.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "plot.h"
#include "process.h"
#include "sha256.h"

namespace fs = std::filesystem;

namespace {

struct Call {
    std::string event;  // "start" or "end"
    std::string arguments;
    long long ns;
};

std::vector<Call> read_calls(const std::string& bin)
{
    std::vector<Call> calls;
    std::istringstream in(read_file(bin + "/calls"));
    for (std::string line; std::getline(in, line);) {
        const std::size_t first = line.find(' ');
        const std::size_t last = line.rfind(' ');
        calls.push_back({line.substr(0, first), line.substr(first + 1, last - first - 1),
                         std::stoll(line.substr(last + 1))});
    }
    return calls;
}

class PlotTest : public testing::Test {
protected:
    void SetUp() override { dir = make_temp_dir(); }
    void TearDown() override
    {
        fs::remove_all(dir);
        if (!bin.empty()) {
            fs::remove_all(bin);
        }
    }

    RunResult run_with_standin(const std::string& first, const std::string& second, RunOptions options = {})
    {
        bin = make_standin_gnuplot(first, second);
        options.path = standin_path(bin);
        return run_program(TWINFLUX_EXE, dir, options);
    }

    // Whether the stand-in was started for this script.
    bool started(const std::string& script)
    {
        for (const Call& call : read_calls(bin)) {
            if (call.event == "start" && call.arguments == "-persist " + script) {
                return true;
            }
        }
        return false;
    }

    std::string dir;
    std::string bin;
};

// Complete: its size and its rows. (Its digest is the table tests' to check,
// so that an integrator fault shows there and not as a plot failure.)
void expect_complete_table(const std::string& path)
{
    const std::string table = read_file(path);
    EXPECT_EQ(table.size(), TABLE_SIZE);
    std::size_t rows = 0;
    for (std::size_t at = 0; (at = table.find(" \r\n", at)) != std::string::npos; at += 3) {
        ++rows;
    }
    EXPECT_EQ(rows, 14000u);
}

struct StatusCase {
    const char* name;
    const char* first;   // what the stand-in does for setting.plt
    const char* second;  // and for setting2.plt
    int status;          // the program's exit status
};

TEST_F(PlotTest, BothScriptsRunInOrderAndTheSecondDecidesTheStatus)
{
    const StatusCase cases[] = {
        {"both succeed", "true", "true", 0},
        {"the second exits 3", "true", "exit 3", 3},
        {"the first fails, the second succeeds", "exit 5", "true", 0},
        // The command processor itself dies, so the program sees the signal.
        {"the second's shell is killed by SIGTERM", "true", "kill -TERM $PPID", 128 + 15},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = run_with_standin(c.first, c.second);
        EXPECT_EQ(r.status, c.status);
        std::vector<std::string> started;
        for (const Call& call : read_calls(bin)) {
            if (call.event == "start") {
                started.push_back(call.arguments);
            }
        }
        EXPECT_EQ(started, (std::vector<std::string>{"-persist setting.plt", "-persist setting2.plt"}));
        fs::remove_all(bin);
        bin.clear();
    }
}

TEST_F(PlotTest, TheSecondStartsOnlyAfterTheFirstHasEnded)
{
    const RunResult r = run_with_standin("sleep 0.3", "sleep 0.2");
    EXPECT_EQ(r.status, 0);
    const std::vector<Call> calls = read_calls(bin);
    ASSERT_EQ(calls.size(), 4u);  // the program waited for the second to end, too
    EXPECT_EQ(calls[0].event + " " + calls[0].arguments, "start -persist setting.plt");
    EXPECT_EQ(calls[1].event + " " + calls[1].arguments, "end -persist setting.plt");
    EXPECT_EQ(calls[2].event + " " + calls[2].arguments, "start -persist setting2.plt");
    EXPECT_EQ(calls[3].event + " " + calls[3].arguments, "end -persist setting2.plt");
    EXPECT_GE(calls[1].ns - calls[0].ns, 300000000);
    EXPECT_GE(calls[2].ns, calls[1].ns);
    // The table was complete before the first command started.
    expect_complete_table(dir + "/Twinflux.dat");
}

TEST_F(PlotTest, WithoutGnuplotTheStatusIsTheShells127AndTheTableIsComplete)
{
    const std::string empty = make_temp_dir();
    const RunResult r = run_program(TWINFLUX_EXE, dir, on_path(empty));
    fs::remove_all(empty);
    EXPECT_EQ(r.status, 127);
    EXPECT_EQ(r.out, "");
    expect_complete_table(dir + "/Twinflux.dat");
}

// gnuplot's errors, and the shell's own, are all a user gets to see of a
// script that went wrong: they go to the program's streams unchanged.
TEST_F(PlotTest, WhatThePlotCommandsPrintReachesTheProgramsStreams)
{
    const RunResult r = run_with_standin(
        "printf 'one out\\n'; printf 'one: line 3: no such file\\n' >&2",
        "printf 'two out\\n'; printf 'two: line 12: warning: no valid points\\n' >&2");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "one out\ntwo out\n");
    EXPECT_EQ(r.err, "one: line 3: no such file\ntwo: line 12: warning: no valid points\n");
}

TEST_F(PlotTest, TheShellsWordsOnAMissingGnuplotReachTheUserForBothCommands)
{
    const std::string empty = make_temp_dir();
    const RunResult r = run_program(TWINFLUX_EXE, dir, on_path(empty));
    fs::remove_all(empty);
    EXPECT_EQ(r.status, 127);
    // As the shell says it, e.g. "sh: 1: gnuplot: not found", once per command.
    std::size_t lines = 0;
    std::istringstream err(r.err);
    for (std::string line; std::getline(err, line);) {
        EXPECT_NE(line.find("gnuplot"), std::string::npos) << line;
        ++lines;
    }
    EXPECT_EQ(lines, 2u) << r.err;
}

TEST_F(PlotTest, CtrlCDuringThePlotEndsTheRunAndNoSecondPlotStarts)
{
    const char* const plotters[] = {
        "sleep 10",
        "trap 'exit 1' INT; sleep 10",  // as gnuplot does: it catches Ctrl-C and exits 1
    };
    for (const char* plotter : plotters) {
        SCOPED_TRACE(plotter);
        bin = make_standin_gnuplot(plotter, "true");
        RunOptions options = on_path(standin_path(bin));
        options.own_group = true;
        const pid_t pid = start_program(TWINFLUX_EXE, dir, options);
        for (int i = 0; i < 1000 && !started("setting.plt"); ++i) {
            usleep(10000);
        }
        ASSERT_TRUE(started("setting.plt"));
        // A terminal's Ctrl-C: SIGINT to the whole foreground process group.
        kill(-pid, SIGINT);
        const RunResult r = finish_program(pid, dir);
        EXPECT_EQ(r.status, 128 + SIGINT);
        EXPECT_FALSE(started("setting2.plt"));
        fs::remove_all(bin);
        bin.clear();
    }
}

TEST_F(PlotTest, AParentThatIgnoresSigchldStillGetsTheSecondsStatus)
{
    RunOptions options;
    options.ignored = {SIGCHLD};
    EXPECT_EQ(run_with_standin("true", "exit 3", options).status, 3);
}

// The signals set to be ignored, from a /proc/<pid>/status "SigIgn:" line.
unsigned long long ignored_mask(const std::string& status_line)
{
    return std::stoull(status_line.substr(status_line.find(':') + 1), nullptr, 16);
}

TEST_F(PlotTest, PlotCommandsStartWithTheSignalsAtTheirDefaults)
{
    // Whatever the program inherited, and whatever it set for itself.
    RunOptions options;
    options.ignored = {SIGPIPE, SIGXFSZ, SIGINT, SIGQUIT};
    const RunResult r =
        run_with_standin("grep SigIgn /proc/$$/status > \"$(dirname \"$0\")/ignored\"", "true", options);
    EXPECT_EQ(r.status, 0);
    const unsigned long long mask = ignored_mask(read_file(bin + "/ignored"));
    for (const int signal : {SIGPIPE, SIGXFSZ, SIGINT, SIGQUIT}) {
        EXPECT_EQ(mask >> (signal - 1) & 1, 0u) << "signal " << signal << " is ignored";
    }
}

TEST(RunCommandTest, AShellThatCannotBeStartedGivesMinusOne)
{
    EXPECT_EQ(run_command("/nonexistent/sh", "true"), -1);
    EXPECT_EQ(exit_status(run_command("/nonexistent/sh", "true")), -1);  // the process ends with 255
    EXPECT_EQ(exit_status(run_command("/bin/sh", "exit 7")), 7);
}

TEST(ExitStatusTest, FollowsTheShellsConvention)
{
    // Wait statuses as the kernel packs them: exit code in bits 8-15, signal in 0-6.
    const int exited_3 = 3 << 8;
    const int killed_by_9 = 9;
    ASSERT_TRUE(WIFEXITED(exited_3) && WIFSIGNALED(killed_by_9));
    EXPECT_EQ(exit_status(0), 0);
    EXPECT_EQ(exit_status(exited_3), 3);
    EXPECT_EQ(exit_status(killed_by_9), 137);
    EXPECT_EQ(exit_status(-1), -1);  // no command processor: the process ends with 255
}

} // namespace
