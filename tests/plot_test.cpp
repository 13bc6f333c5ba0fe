// The hand-off to gnuplot, with a stand-in that records its calls and with the
// real gnuplot on the real table.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include "descendants.h"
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

// qemu-user keeps a handler of its own behind every signal, so an ignored
// signal does not survive an exec there, and the host kernel cannot exec a
// target binary at all: what a command inherits is the host's to show.
#define SKIP_UNDER_AN_EMULATOR()                                                         \
    if (std::string(TWINFLUX_EMULATOR) != "") {                                          \
        GTEST_SKIP() << "an emulator does not pass signal dispositions through an exec"; \
    }

class PlotTest : public testing::Test {
protected:
    void SetUp() override { dir = make_temp_dir(); }
    void TearDown() override
    {
        fs::remove_all(dir);
        if (!bin.empty()) {
            end_descendants();  // a stand-in the program left behind may still write its calls
            fs::remove_all(bin);
        }
    }

    RunResult run_with_standin(const std::string& first, const std::string& second, RunOptions options = {})
    {
        bin = make_standin_gnuplot(first, second);
        options.path = standin_path(bin);
        return run_program(TWINFLUX_EXE, dir, options);
    }

    // Starts the program in a process group of its own, as a shell starts a
    // job, and returns once the stand-in has started the first plot (or the
    // wait for it has failed the test).
    pid_t start_job(const std::string& first, const std::string& second, RunOptions options = {})
    {
        bin = make_standin_gnuplot(first, second);
        options.path = standin_path(bin);
        options.own_group = true;
        const pid_t pid = start_program(TWINFLUX_EXE, dir, options);
        EXPECT_TRUE(eventually([&] { return started("setting.plt"); }))
            << "the first plot did not start within " << wait_seconds() << " s";
        return pid;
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
        end_descendants();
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
        const pid_t pid = start_job(plotter, "true");
        ASSERT_TRUE(started("setting.plt"));
        // A terminal's Ctrl-C: SIGINT to the whole foreground process group.
        kill(-pid, SIGINT);
        const RunResult r = finish_program(pid, dir);
        EXPECT_EQ(r.status, 128 + SIGINT);
        EXPECT_FALSE(started("setting2.plt"));
        end_descendants();
        fs::remove_all(bin);
        bin.clear();
    }
}

// A first gnuplot that is killed cannot say so, and nothing after it would:
// the program says it in one line, and the status stays the second's.
TEST_F(PlotTest, AKilledFirstPlotIsSaidAndTheSecondStillDecidesTheStatus)
{
    struct KillCase {
        const char* first;
        const char* second;
        int status;
        const char* err;
    };
    const KillCase cases[] = {
        {"kill -KILL $$", "true", 0, "twinflux: gnuplot -persist setting.plt was killed by signal 9 (Killed)\n"},
        {"kill -SEGV $$", "exit 3", 3, "twinflux: gnuplot -persist setting.plt was killed by signal 11 (Segmentation fault)\n"},
        {"exit 1", "true", 0, ""},  // the script's own lines say what went wrong
        {"true", "kill -KILL $$", 128 + SIGKILL, ""},  // the status says it
    };
    for (const KillCase& c : cases) {
        SCOPED_TRACE(c.first);
        const RunResult r = run_with_standin(c.first, c.second);
        EXPECT_EQ(r.status, c.status);
        // After the shell's own word, if it has one ("Killed").
        std::string ours;
        std::istringstream err(r.err);
        for (std::string line; std::getline(err, line);) {
            ours += line.rfind("twinflux:", 0) == 0 ? line + "\n" : "";
        }
        EXPECT_EQ(ours, c.err) << r.err;
        EXPECT_TRUE(started("setting2.plt"));
        end_descendants();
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

// A signal set from a /proc/<pid>/status line such as "SigIgn:\t0000000000001000".
unsigned long long signal_bits(const std::string& status_line)
{
    return std::stoull(status_line.substr(status_line.find(':') + 1), nullptr, 16);
}

bool has_signal(unsigned long long bits, int signal)
{
    return (bits >> (signal - 1) & 1) != 0;
}

struct InheritedCase {
    const char* name;
    std::vector<int> parent_ignores;
    std::vector<int> command_ignores;  // of SIGPIPE, SIGXFSZ, SIGINT and SIGQUIT
};

TEST_F(PlotTest, PlotCommandsStartWithTheSignalsTheProgramReceived)
{
    SKIP_UNDER_AN_EMULATOR();
    // What the program set for itself (SIGPIPE and SIGXFSZ ignored) is put
    // back; SIGINT and SIGQUIT stay as inherited. (dash resets SIGCHLD, so
    // that one is checked through run_command below.)
    const InheritedCase cases[] = {
        {"a default parent", {}, {}},
        {"a parent that ignores Ctrl-C, as a shell's & does", {SIGINT, SIGQUIT}, {SIGINT, SIGQUIT}},
        {"a parent that ignores closed pipes and file-size limits", {SIGPIPE, SIGXFSZ}, {SIGPIPE, SIGXFSZ}},
    };
    for (const InheritedCase& c : cases) {
        SCOPED_TRACE(c.name);
        RunOptions options;
        options.ignored = c.parent_ignores;
        const RunResult r = run_with_standin("grep SigIgn /proc/$$/status > \"$(dirname \"$0\")/ignored\"",
                                             "true", options);
        EXPECT_EQ(r.status, 0);
        const unsigned long long ignored = signal_bits(read_file(bin + "/ignored"));
        for (const int signal : {SIGPIPE, SIGXFSZ, SIGINT, SIGQUIT}) {
            const bool expected =
                std::find(c.command_ignores.begin(), c.command_ignores.end(), signal) != c.command_ignores.end();
            EXPECT_EQ(has_signal(ignored, signal), expected) << "signal " << signal;
        }
        end_descendants();
        fs::remove_all(bin);
        bin.clear();
    }
}

TEST_F(PlotTest, CtrlCThatTheParentIgnoresSparesThePlots)
{
    SKIP_UNDER_AN_EMULATOR();
    // Started with & by a script: a Ctrl-C meant for the terminal's
    // foreground job reaches this group too, and must change nothing.
    RunOptions options;
    options.ignored = {SIGINT, SIGQUIT};
    const pid_t pid = start_job("sleep 1", "exit 4", options);
    ASSERT_TRUE(started("setting.plt"));
    kill(-pid, SIGINT);
    kill(-pid, SIGQUIT);
    const RunResult r = finish_program(pid, dir);
    EXPECT_EQ(r.status, 4);
    const std::vector<Call> calls = read_calls(bin);
    ASSERT_EQ(calls.size(), 3u) << read_file(bin + "/calls") << r.err;  // the second exits before its end line
    EXPECT_EQ(calls[1].event + " " + calls[1].arguments, "end -persist setting.plt");
    EXPECT_EQ(calls[2].event + " " + calls[2].arguments, "start -persist setting2.plt");
    EXPECT_GE(calls[1].ns - calls[0].ns, 1000000000);  // the first slept its second out
}

// The plot commands stay in the program's process group, where a Ctrl-C
// ends them with it, unless the program ignores Ctrl-C: then they have a
// group of their own, which the terminal's Ctrl-C cannot reach.
TEST_F(PlotTest, ThePlotsLeaveTheProgramsGroupOnlyWhereItIgnoresCtrlC)
{
    SKIP_UNDER_AN_EMULATOR();
    const std::pair<std::vector<int>, bool> cases[] = {
        {{}, true},
        {{SIGQUIT}, true},
        {{SIGINT}, false},
        {{SIGINT, SIGQUIT}, false},
    };
    for (const auto& [ignored, shared] : cases) {
        SCOPED_TRACE(testing::PrintToString(ignored));
        RunOptions options;
        options.ignored = ignored;
        options.own_group = true;
        const pid_t pid = start_job("ps -o pgid= -p $$ > \"$(dirname \"$0\")/group\"", "true", options);
        const RunResult r = finish_program(pid, dir);
        EXPECT_EQ(r.status, 0) << r.err;
        const long group = std::atol(read_file(bin + "/group").c_str());
        EXPECT_NE(group, 0);
        EXPECT_EQ(group == pid, shared) << "the plot's group " << group << ", the program's " << pid;
        fs::remove_all(bin);
        bin.clear();
    }
}

// A second run in the same folder while the first draws waits for the
// first to end before it writes its table: the first's plots read the table
// whole and see their own pictures, and the runs' plots do not overlap.
TEST_F(PlotTest, ASecondRunInTheSameFolderWaitsForTheFirst)
{
    bin = make_standin_gnuplot("sleep 1; wc -c < Twinflux.dat >> \"$(dirname \"$0\")/sizes\"", "true");
    RunOptions options;
    options.path = standin_path(bin);
    const pid_t first = start_program(TWINFLUX_EXE, dir, options);
    ASSERT_TRUE(eventually([&] { return started("setting.plt"); }));
    // The same folder by another name, for the second run's own output files.
    const std::string other = make_temp_dir();
    const std::string same = other + "/same";
    fs::create_directory_symlink(dir, same);
    const pid_t second = start_program(TWINFLUX_EXE, same, options);
    const RunResult r = finish_program(first, dir);
    const RunResult r2 = finish_program(second, same);
    fs::remove_all(other);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r2.status, 0) << r2.err;
    std::vector<std::string> order;
    for (const Call& call : read_calls(bin)) {
        order.push_back(call.event + " " + call.arguments);
    }
    const std::string plots[] = {"start -persist setting.plt", "end -persist setting.plt", "start -persist setting2.plt",
                                 "end -persist setting2.plt"};
    std::vector<std::string> twice(std::begin(plots), std::end(plots));
    twice.insert(twice.end(), std::begin(plots), std::end(plots));
    EXPECT_EQ(order, twice);
    const std::string size = std::to_string(TABLE_SIZE) + "\n";
    EXPECT_EQ(read_file(bin + "/sizes"), size + size);
}

struct TerminalRun {
    bool ended = false;  // before the deadline
    std::string output;  // all the terminal showed
};

// Runs command through sh as the foreground job of a terminal of its own (a
// pty) set to "stty tostop", which stops a background job that writes to it,
// with PATH set to path, in dir. A job that has not ended by the deadline is
// killed (the test's main ends what it left).
TerminalRun run_on_terminal(const std::string& command, const std::string& dir, const std::string& path)
{
    TerminalRun run;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname(master) == nullptr) {
        ADD_FAILURE() << "no pty: " << std::strerror(errno);
        return run;
    }
    const std::string slave = ptsname(master);
    const pid_t pid = fork();
    if (pid == 0) {
        termios modes{};
        const int terminal = setsid() < 0 ? -1 : open(slave.c_str(), O_RDWR);
        if (terminal < 0 || ioctl(terminal, TIOCSCTTY, 0) != 0 || tcgetattr(terminal, &modes) != 0) {
            _exit(126);
        }
        modes.c_lflag |= TOSTOP;
        if (tcsetattr(terminal, TCSANOW, &modes) != 0 || dup2(terminal, 0) < 0 || dup2(terminal, 1) < 0
            || dup2(terminal, 2) < 0 || chdir(dir.c_str()) != 0) {
            _exit(126);
        }
        close(terminal);
        close(master);
        setenv("PATH", path.c_str(), 1);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(wait_seconds());
    int status = 0;
    bool reaped = false;
    for (;;) {
        pollfd wait = {master, POLLIN, 0};
        if (poll(&wait, 1, 50) > 0) {
            char buf[4096];
            const ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) {
                run.output.append(buf, static_cast<std::size_t>(n));
                continue;
            }
        }
        if (reaped) {
            break;  // and all it wrote has been read
        }
        if (waitpid(pid, &status, WNOHANG) == pid) {
            reaped = true;
            run.ended = true;
        } else if (std::chrono::steady_clock::now() > deadline) {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
    }
    close(master);
    return run;
}

// A script's & job on a terminal that stops background jobs that write
// (stty tostop): the program is the terminal's foreground job, but its plots,
// in a group of their own so that Ctrl-C spares them, are not. Whatever they
// write or read there, the run ends and its words show.
TEST_F(PlotTest, ARunInATerminalThatStopsBackgroundWritersEnds)
{
    SKIP_UNDER_AN_EMULATOR();
    const std::pair<const char*, const char*> cases[] = {
        {"echo drawn; echo 'said on stderr' >&2", "echo drawn too; exit 3"},
        {"read line; echo \"read $?\"", "echo drawn too; exit 3"},
    };
    for (const auto& [first, second] : cases) {
        SCOPED_TRACE(first);
        bin = make_standin_gnuplot(first, second);
        const TerminalRun run = run_on_terminal(shell_quote(TWINFLUX_EXE) + " & wait $!; echo \"status $?\"", dir,
                                                standin_path(bin));
        end_descendants();
        EXPECT_TRUE(run.ended) << "the run stopped: " << run.output;
        EXPECT_NE(run.output.find("drawn too"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find("status 3"), std::string::npos) << run.output;
        EXPECT_TRUE(run.output.find("drawn\r\n") != std::string::npos
                    || run.output.find("read ") != std::string::npos) << run.output;
        fs::remove_all(bin);
        bin.clear();
    }
}

// Blocks signal in this thread while it lives.
class Blocked {
public:
    explicit Blocked(int signal)
    {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, signal);
        pthread_sigmask(SIG_BLOCK, &set, &before);
    }
    ~Blocked() { pthread_sigmask(SIG_SETMASK, &before, nullptr); }
    Blocked(const Blocked&) = delete;
    Blocked& operator=(const Blocked&) = delete;

private:
    sigset_t before;
};

// Sets signal's disposition in this process while it lives.
class Disposition {
public:
    Disposition(int signal, void (*handler)(int)) : signal(signal), before(std::signal(signal, handler)) {}
    ~Disposition() { std::signal(signal, before); }
    Disposition(const Disposition&) = delete;
    Disposition& operator=(const Disposition&) = delete;

private:
    int signal;
    void (*before)(int);
};

struct ReceivedCase {
    const char* name;
    bool ignored;  // what the program received for SIGPIPE, SIGXFSZ and SIGCHLD
};

TEST(RunCommandTest, TheCommandStartsWithTheReceivedSignalsNotTheProgramsOwn)
{
    SKIP_UNDER_AN_EMULATOR();
    // The command runs through bash, which keeps the mask and the ignored
    // signals it starts with (dash resets SIGCHLD and clears the mask), and
    // reads them from /proc. This process plays the program: its own SIGUSR2
    // block and its dispositions, the opposite of what it received, must not
    // reach the command.
    if (access("/bin/bash", X_OK) != 0) {
        GTEST_SKIP() << "no /bin/bash";
    }
    const std::string dir = make_temp_dir();
    const ReceivedCase cases[] = {{"received at their defaults", false}, {"received ignored", true}};
    for (const ReceivedCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReceivedSignals received;
        received.pipe_ignored = received.file_size_ignored = received.child_ignored = c.ignored;
        sigemptyset(&received.mask);
        sigaddset(&received.mask, SIGUSR1);  // blocked by the program's parent
        const std::string file = dir + "/status";
        int status = 0;
        {
            const Blocked by_the_program(SIGUSR2);
            void (*const own)(int) = c.ignored ? SIG_DFL : SIG_IGN;
            const Disposition pipe(SIGPIPE, own);
            const Disposition file_size(SIGXFSZ, own);
            // SIGCHLD stays at its default here, as the program keeps it for its wait.
            const std::string command = "exec grep -E '^Sig(Blk|Ign):' /proc/self/status > '" + file + "'";
            status = run_command("/bin/bash", command.c_str(), received);
        }
        ASSERT_EQ(exit_status(status), 0);
        const std::string lines = read_file(file);
        const std::size_t ignored_at = lines.find("SigIgn:");
        ASSERT_NE(ignored_at, std::string::npos) << lines;
        const unsigned long long blocked = signal_bits(lines.substr(lines.find("SigBlk:")));
        const unsigned long long ignored = signal_bits(lines.substr(ignored_at));
        EXPECT_TRUE(has_signal(blocked, SIGUSR1));
        EXPECT_FALSE(has_signal(blocked, SIGUSR2));
        for (const int signal : {SIGPIPE, SIGXFSZ, SIGCHLD}) {
            EXPECT_EQ(has_signal(ignored, signal), c.ignored) << "signal " << signal;
        }
    }
    fs::remove_all(dir);
}

// What fn writes on standard error.
template <typename Fn>
std::string stderr_of(Fn fn)
{
    const std::string dir = make_temp_dir();
    const std::string path = dir + "/err";
    std::fflush(stderr);
    const int saved = dup(2);
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, 2);
    close(file);
    fn();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    const std::string text = read_file(path);
    fs::remove_all(dir);
    return text;
}

struct UnstartableShell {
    const char* name;
    std::string path;
    const char* reason;
};

TEST(LaunchPlotsTest, AShellThatCannotStartIsSaidOnceAndGivesMinusOne)
{
    const std::string dir = make_temp_dir();
    write_file(dir + "/sh", "#!/bin/sh\n");  // no execute permission
    const UnstartableShell cases[] = {
        {"missing", dir + "/missing", "No such file or directory"},
        {"not executable", dir + "/sh", "Permission denied"},
        // Passes the access check, so the exec itself fails.
        {"a directory", dir, "Permission denied"},
    };
    for (const UnstartableShell& c : cases) {
        SCOPED_TRACE(c.name);
        int status = 0;
        const std::string err = stderr_of([&] { status = launch_plots(ReceivedSignals{}, c.path.c_str()); });
        EXPECT_EQ(status, -1);  // the process ends with 255
        EXPECT_EQ(err, "twinflux: cannot start " + c.path + ": " + c.reason + "\n");
    }
    fs::remove_all(dir);
}

TEST_F(PlotTest, WithoutAShellTheRunSaysWhyAndEndsWith255)
{
    RunOptions options;
    options.without_shell = true;
    const RunResult r = run_with_standin("true", "true", options);
    if (r.status == 125) {
        // Only root may hide /bin/sh; CI runs as root.
        if (std::getenv("TWINFLUX_REQUIRE_GNUPLOT") != nullptr) {
            FAIL() << "cannot hide /bin/sh here";
        }
        GTEST_SKIP() << "hiding /bin/sh needs root";
    }
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "twinflux: cannot start /bin/sh: Permission denied\n");
    EXPECT_FALSE(started("setting.plt"));
    expect_complete_table(dir + "/Twinflux.dat");
}

#ifdef TWINFLUX_FORK_FAILS_SHIM
// At a process limit (EAGAIN) a command may not start while the other does:
// the words name the one that did not, with its own reason.
TEST_F(PlotTest, APlotThatCannotStartIsNamedWithItsOwnReason)
{
    struct ForkCase {
        const char* failed_forks;
        int status;
        const char* err;
        bool first_ran;
        bool second_ran;
    };
    const ForkCase cases[] = {
        {"1", 3, "twinflux: cannot start /bin/sh for gnuplot -persist setting.plt: Resource temporarily unavailable\n",
         false, true},
        {"2", 255, "twinflux: cannot start /bin/sh for gnuplot -persist setting2.plt: Resource temporarily unavailable\n",
         true, false},
        // Neither: the first's reason, not the second's.
        {"1 2=ENOMEM", 255, "twinflux: cannot start /bin/sh: Resource temporarily unavailable\n", false, false},
    };
    // AddressSanitizer's runtime wants to be loaded first; here the shim must be.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asan_options = std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
    for (const ForkCase& c : cases) {
        SCOPED_TRACE(std::string("failed forks: ") + c.failed_forks);
        RunOptions options;
        options.env = {"LD_PRELOAD=" TWINFLUX_FORK_FAILS_SHIM, "ASAN_OPTIONS=" + asan_options,
                       std::string("TWINFLUX_FAILED_FORKS=") + c.failed_forks};
        const RunResult r = run_with_standin("true", "exit 3", options);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(started("setting.plt"), c.first_ran);
        EXPECT_EQ(started("setting2.plt"), c.second_ran);
        end_descendants();
        fs::remove_all(bin);
        bin.clear();
    }
}
#endif

// A shell whose loader fails (a memory limit below its libraries) ends with
// 127 before it runs anything, as a shell that finds no command does: told
// apart, the first is a shell that cannot be started, the second stays 127.
TEST(RunCommandTest, AShellThatDiesAsItLoadsIsNoMissingCommand)
{
    const std::string bin = make_temp_dir();
    write_file(bin + "/unloadable", "#!/bin/sh\necho 'sh: error while loading shared libraries' >&2\nexit 127\n");
    fs::permissions(bin + "/unloadable", fs::perms::owner_all);
    errno = 0;
    EXPECT_EQ(run_command((bin + "/unloadable").c_str(), "true", ReceivedSignals{}), -1);
    EXPECT_EQ(errno, ELIBACC);
    const int missing = run_command("/bin/sh", "exec /nonexistent/gnuplot 2>/dev/null", ReceivedSignals{});
    EXPECT_TRUE(WIFEXITED(missing) && WEXITSTATUS(missing) == 127) << missing;
    fs::remove_all(bin);
}

TEST(RunCommandTest, AShellThatCannotBeStartedGivesMinusOne)
{
    EXPECT_EQ(run_command("/nonexistent/sh", "true", ReceivedSignals{}), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(exit_status(run_command("/nonexistent/sh", "true", ReceivedSignals{})), -1);
    EXPECT_EQ(exit_status(run_command("/bin/sh", "exit 7", ReceivedSignals{})), 7);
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
