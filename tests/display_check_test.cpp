// The scripts' display check on its own: which servers count as live, and
// how long the ones that do not may keep it. (That both scripts carry it as
// plots/parts/display_check.plt has it, the check of plots/assemble.cmake
// finds.)

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "process.h"
#include "servers.h"

namespace fs = std::filesystem;

namespace {

std::string script_text(const char* name)
{
    return read_file((fs::path(TWINFLUX_PLOTS_DIR) / name).string());
}

// The lines from the one starting with first to the one starting with last.
std::string between(const std::string& text, const std::string& first, const std::string& last)
{
    const std::size_t begin = text.find("\n" + first);
    const std::size_t end = text.find("\n" + last, begin == std::string::npos ? 0 : begin);
    if (begin == std::string::npos || end == std::string::npos) {
        return "";
    }
    return text.substr(begin + 1, text.find('\n', end + 1) - begin);
}

// The shell text of the check, as the scripts hand it to system().
std::string check_text()
{
    const std::string block = between(script_text("setting.plt"), "$DISPLAY_CHECK << EOD", "EOD");
    return block.substr(block.find('\n') + 1, block.rfind("EOD") - block.find('\n') - 1);
}

struct Answer {
    std::string live;  // what the check printed
    double seconds;
};

// Runs the check with only these display variables set.
Answer run_check(const std::string& dir, const std::vector<std::string>& env)
{
    write_file(dir + "/check.sh", check_text());
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR";
    for (const std::string& entry : env) {
        command += " " + shell_quote(entry);
    }
    // A check that waits for good is killed, and so fails its case.
    command += " timeout 20 sh " + shell_quote(dir + "/check.sh");
    const auto start = std::chrono::steady_clock::now();
    std::string live;
    FILE* pipe = popen(command.c_str(), "r");
    char buf[256];
    for (std::size_t n; pipe != nullptr && (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) {
        live.append(buf, n);
    }
    if (pipe != nullptr) {
        pclose(pipe);
    }
    return {live, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

// What a case sets up, and the variables that name it.
using Servers = DisplaySetup;

struct CheckCase {
    const char* name;
    std::function<void(Servers&, int n, const std::string& dir)> setup;
    const char* live;
};

void PrintTo(const CheckCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string x_socket(int n)
{
    return x_socket_path(n);
}

std::string abstract(const std::string& name)
{
    return std::string(1, '\0') + name;
}

const CheckCase check_cases[] = {
    {"no display at all", [](Servers&, int, const std::string&) {}, ""},
    {"X over TCP that answers",
     [](Servers& s, int n, const std::string&) {
         s.serve(listen_tcp(6000 + n), true);
         s.env = {"DISPLAY=127.0.0.1:" + number(n)};
     },
     "x"},
    {"X over TCP, a screen named",
     [](Servers& s, int n, const std::string&) {
         s.serve(listen_tcp(6000 + n), true);
         s.env = {"DISPLAY=localhost:" + number(n) + ".0"};
     },
     "x"},
    {"X on its socket file that answers",
     [](Servers& s, int n, const std::string&) {
         s.serve(listen_unix(x_socket(n)), true);
         s.env = {"DISPLAY=:" + number(n)};
     },
     "x"},
    {"X as unix:N",
     [](Servers& s, int n, const std::string&) {
         s.serve(listen_unix(x_socket(n)), true);
         s.env = {"DISPLAY=unix:" + number(n) + ".0"};
     },
     "x"},
    {"X on its abstract socket only",
     [](Servers& s, int n, const std::string&) {
         s.serve(listen_unix(abstract(x_socket(n))), true);
         s.env = {"DISPLAY=:" + number(n)};
     },
     "x"},
    {"X at a socket's path",
     [](Servers& s, int, const std::string& dir) {
         s.serve(listen_unix(dir + "/x:0"), true);
         s.env = {"DISPLAY=" + dir + "/x:0.0"};
     },
     "x"},
    {"Wayland that answers",
     [](Servers& s, int, const std::string& dir) {
         s.serve(listen_unix(dir + "/wayland-tf"), true);
         s.env = {"WAYLAND_DISPLAY=wayland-tf", "XDG_RUNTIME_DIR=" + dir};
     },
     "w"},
    {"Wayland at an absolute path",
     [](Servers& s, int, const std::string& dir) {
         s.serve(listen_unix(dir + "/wayland-tf"), true);
         s.env = {"WAYLAND_DISPLAY=" + dir + "/wayland-tf"};
     },
     "w"},
    {"a live X beside a silent Wayland",
     [](Servers& s, int n, const std::string& dir) {
         s.serve(listen_unix(x_socket(n)), true);
         s.serve(listen_unix(dir + "/wayland-tf"), false);
         s.env = {"DISPLAY=:" + number(n), "WAYLAND_DISPLAY=wayland-tf", "XDG_RUNTIME_DIR=" + dir};
     },
     "xd"},
    {"both answer",
     [](Servers& s, int n, const std::string& dir) {
         s.serve(listen_tcp(6000 + n), true);
         s.serve(listen_unix(dir + "/wayland-tf"), true);
         s.env = {"DISPLAY=127.0.0.1:" + number(n), "WAYLAND_DISPLAY=wayland-tf", "XDG_RUNTIME_DIR=" + dir};
     },
     "wx"},
    {"a silent TCP listener",
     [](Servers& s, int n, const std::string&) {
         s.serve(listen_tcp(6000 + n), false);
         s.env = {"DISPLAY=127.0.0.1:" + number(n)};
     },
     ""},
    {"a TCP port whose accept queue is full",
     [](Servers& s, int n, const std::string&) {
         s.full_ports.push_back(std::make_unique<FullPort>(6000 + n));
         ASSERT_TRUE(s.full_ports.back()->ready());
         s.env = {"DISPLAY=127.0.0.1:" + number(n)};
     },
     ""},
    {"a refused port", [](Servers& s, int n, const std::string&) { s.env = {"DISPLAY=127.0.0.1:" + number(n)}; }, ""},
    {"a silent unix-socket listener",
     [](Servers& s, int n, const std::string&) {
         s.serve(listen_unix(x_socket(n)), false);
         s.env = {"DISPLAY=:" + number(n)};
     },
     ""},
    {"a stale socket file",
     [](Servers& s, int n, const std::string&) {
         s.stale(x_socket(n));
         s.env = {"DISPLAY=:" + number(n)};
     },
     ""},
    {"a silent Wayland listener",
     [](Servers& s, int, const std::string& dir) {
         s.serve(listen_unix(dir + "/wayland-tf"), false);
         s.env = {"WAYLAND_DISPLAY=wayland-tf", "XDG_RUNTIME_DIR=" + dir};
     },
     "d"},
    {"a stale Wayland socket",
     [](Servers& s, int, const std::string& dir) {
         s.stale(dir + "/wayland-tf");
         s.env = {"WAYLAND_DISPLAY=wayland-tf", "XDG_RUNTIME_DIR=" + dir};
     },
     ""},
    // A stale ssh forwarding of X: the port takes the connection, and nothing is behind it.
    {"an X port that accepts and closes at once",
     [](Servers& s, int n, const std::string&) {
         s.serve(listen_tcp(6000 + n), Reply::closes_at_once);
         s.env = {"DISPLAY=127.0.0.1:" + number(n)};
     },
     ""},
    {"an X socket that accepts and closes at once",
     [](Servers& s, int n, const std::string&) {
         s.serve(listen_unix(x_socket(n)), Reply::closes_at_once);
         s.env = {"DISPLAY=:" + number(n)};
     },
     ""},
#ifdef TWINFLUX_LOOKUP_HANGS_SHIM
    // The 15 s below catch a lookup that is waited for.
    {"an X host whose name lookup hangs",
     [](Servers& s, int n, const std::string&) {
         s.env = {"DISPLAY=display.hangs.invalid:" + number(n), "LD_PRELOAD=" TWINFLUX_LOOKUP_HANGS_SHIM};
     },
     ""},
    {"a live Wayland beside an X host whose name lookup hangs",
     [](Servers& s, int n, const std::string& dir) {
         s.serve(listen_unix(dir + "/wayland-tf"), true);
         s.env = {"DISPLAY=display.hangs.invalid:" + number(n), "WAYLAND_DISPLAY=wayland-tf", "XDG_RUNTIME_DIR=" + dir,
                  "LD_PRELOAD=" TWINFLUX_LOOKUP_HANGS_SHIM};
     },
     "w"},
#endif
    {"a Wayland name without XDG_RUNTIME_DIR",
     [](Servers& s, int, const std::string&) { s.env = {"WAYLAND_DISPLAY=wayland-tf"}; }, ""},
    {"a DECnet display", [](Servers& s, int n, const std::string&) { s.env = {"DISPLAY=host::" + number(n)}; }, ""},
    // Servers that answer, but not as a display server does.
    {"junk on an X port at once",
     [](Servers& s, int n, const std::string&) {
         s.serve(listen_tcp(6000 + n), Reply::junk_at_once);
         s.env = {"DISPLAY=127.0.0.1:" + number(n)};
     },
     ""},
    {"junk on an X socket after the setup",
     [](Servers& s, int n, const std::string&) {
         s.serve(listen_unix(x_socket(n)), Reply::junk_after_request);
         s.env = {"DISPLAY=:" + number(n)};
     },
     ""},
    {"junk on an X port a little later",
     [](Servers& s, int n, const std::string&) {
         s.serve(listen_tcp(6000 + n), Reply::junk_later);
         s.env = {"DISPLAY=127.0.0.1:" + number(n)};
     },
     ""},
    {"an X server that refuses the client",
     [](Servers& s, int n, const std::string&) {
         s.serve(listen_unix(x_socket(n)), Reply::refusal);
         s.env = {"DISPLAY=:" + number(n)};
     },
     ""},
    {"junk on a Wayland socket",
     [](Servers& s, int, const std::string& dir) {
         s.serve(listen_unix(dir + "/wayland-tf"), Reply::junk_after_request);
         s.env = {"WAYLAND_DISPLAY=wayland-tf", "XDG_RUNTIME_DIR=" + dir};
     },
     "d"},
    // Replies that start as a display server's would, but are not its answer
    // to what was asked: X's setup header is "accepted" (1) for protocol 11 in
    // the byte order asked for (MSB first), 8 bytes whole; a Wayland event's
    // header is from the display (1) or the sync's callback (2), its size in
    // whole words, at least the header's.
    {"an X reply accepted for another protocol",
     [](Servers& s, int n, const std::string&) {
         s.serve(listen_unix(x_socket(n)), Reply::given, std::string("\1\0\0\x0c\0\0\0\0", 8));
         s.env = {"DISPLAY=:" + number(n)};
     },
     ""},
    {"an X reply accepted in the other byte order",
     [](Servers& s, int n, const std::string&) {
         s.serve(listen_unix(x_socket(n)), Reply::given, std::string("\1\0\x0b\0\0\0\0\0", 8));
         s.env = {"DISPLAY=:" + number(n)};
     },
     ""},
    {"an X reply asking to authenticate further",
     [](Servers& s, int n, const std::string&) {
         s.serve(listen_tcp(6000 + n), Reply::given, std::string("\2\0\0\x0b\0\0\0\2", 8));
         s.env = {"DISPLAY=127.0.0.1:" + number(n)};
     },
     ""},
    {"half an X reply, then nothing",
     [](Servers& s, int n, const std::string&) {
         s.serve(listen_unix(x_socket(n)), Reply::given, std::string("\1\0\0\x0b", 4));
         s.env = {"DISPLAY=:" + number(n)};
     },
     ""},
    {"half an X reply, then the end",
     [](Servers& s, int n, const std::string&) {
         s.serve(listen_unix(x_socket(n)), Reply::given_then_closes, std::string("\1\0\0\x0b", 4));
         s.env = {"DISPLAY=:" + number(n)};
     },
     ""},
    {"a Wayland event from another object",
     [](Servers& s, int, const std::string& dir) {
         const std::uint32_t words[3] = {3, 12u << 16, 2};
         s.serve(listen_unix(dir + "/wayland-tf"), Reply::given, std::string(reinterpret_cast<const char*>(words), 12));
         s.env = {"WAYLAND_DISPLAY=wayland-tf", "XDG_RUNTIME_DIR=" + dir};
     },
     "d"},
    {"a Wayland event shorter than its header",
     [](Servers& s, int, const std::string& dir) {
         const std::uint32_t words[2] = {2, 4u << 16};
         s.serve(listen_unix(dir + "/wayland-tf"), Reply::given, std::string(reinterpret_cast<const char*>(words), 8));
         s.env = {"WAYLAND_DISPLAY=wayland-tf", "XDG_RUNTIME_DIR=" + dir};
     },
     "d"},
    {"a Wayland event of part of a word",
     [](Servers& s, int, const std::string& dir) {
         const std::uint32_t words[3] = {2, 10u << 16, 2};
         s.serve(listen_unix(dir + "/wayland-tf"), Reply::given, std::string(reinterpret_cast<const char*>(words), 12));
         s.env = {"WAYLAND_DISPLAY=wayland-tf", "XDG_RUNTIME_DIR=" + dir};
     },
     "d"},
    {"a live X beside a Wayland socket that answers junk at once",
     [](Servers& s, int n, const std::string& dir) {
         s.serve(listen_tcp(6000 + n), true);
         s.serve(listen_unix(dir + "/wayland-tf"), Reply::junk_at_once);
         s.env = {"DISPLAY=127.0.0.1:" + number(n), "WAYLAND_DISPLAY=wayland-tf", "XDG_RUNTIME_DIR=" + dir};
     },
     "xd"},
};

class DisplayCheckCaseTest : public testing::TestWithParam<CheckCase> {};

TEST_P(DisplayCheckCaseTest, CountsOnlyAServerThatAnswers)
{
    const DisplayClaim claim;
    const int n = claim.number;
    ASSERT_GE(n, 0) << "no display number from " << FIRST_CLAIMED_DISPLAY << " on is free";
    const std::string dir = make_temp_dir();
    Answer answer;
    std::string first_request;
    // The check gives a server one second to answer. A live server's case is
    // tried again when the check used up its second without hearing it:
    // that a starved machine ran the server too late says nothing of the check.
    for (int attempt = 0; attempt < 5; ++attempt) {
        {
            Servers setup;
            GetParam().setup(setup, n, dir);
            ASSERT_FALSE(HasFatalFailure());
            answer = run_check(dir, setup.env);
            first_request = setup.listeners.empty() ? "" : setup.listeners.front()->first_request();
        }
        // The socket files the servers leave behind.
        fs::remove(x_socket_path(n));
        for (const auto& entry : fs::directory_iterator(dir)) {
            fs::remove(entry.path());
        }
        if (answer.live == GetParam().live || answer.seconds < 1.0) {
            break;
        }
    }
    fs::remove_all(dir);
    EXPECT_EQ(answer.live, GetParam().live);
    // Not a speed figure: without a limit a silent server would keep it for good.
    EXPECT_LT(answer.seconds, 15.0);
    // What a live server was asked: an X connection setup (MSB first,
    // protocol 11, no authorization) or Wayland's wl_display.sync.
    if (first_request.size() == 12 && first_request[0] == 'B') {
        EXPECT_EQ(first_request, std::string("B\0\0\x0b\0\0\0\0\0\0\0\0", 12));
    } else if (!first_request.empty()) {
        EXPECT_EQ(first_request.size(), 12u);
    }
}

INSTANTIATE_TEST_SUITE_P(, DisplayCheckCaseTest, testing::ValuesIn(check_cases),
                         [](const testing::TestParamInfo<CheckCase>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c != '\0'; ++c) {
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             }
                             return name;
                         });

#ifdef TWINFLUX_WAITS_LOGGED_SHIM
// What a case sets up, and the most the display check may wait on it.
struct BoundCase {
    const char* name;
    std::function<void(Servers&, int n, const std::string& dir)> setup;
    double seconds;
};

// Paths removed, with all they hold, as the scope ends.
struct RemovedAtEnd {
    std::vector<std::string> paths;
    ~RemovedAtEnd()
    {
        std::error_code ignored;
        for (const std::string& path : paths) {
            fs::remove_all(path, ignored);
        }
    }
};

// A server that never answers, or answers junk now and then, costs each
// script one second at most (a name lookup that hangs one more): its one
// check (one perl) allows itself no more. Read from the limits the check
// gives its waits (its selects' time-outs, its alarms), written down by
// waits_logged.cpp, not from a clock, which a busy machine runs late: a
// check of five seconds would pass any bound on the time taken that such a
// machine also passes.
TEST(DisplayCheckTimeTest, AServerThatNeverAnswersCostsEachScriptASecondAtMost)
{
    if (capture("command -v gnuplot").empty()) {
        if (std::getenv("TWINFLUX_REQUIRE_GNUPLOT") != nullptr) {
            FAIL() << "gnuplot is required here but not on PATH";
        }
        GTEST_SKIP() << "gnuplot is not on PATH";
    }
    const DisplayClaim claim;
    const int n = claim.number;
    ASSERT_GE(n, 0) << "no display number from " << FIRST_CLAIMED_DISPLAY << " on is free";
    const std::string dir = make_temp_dir();
    // Gone also when an assertion ends the test early.
    const RemovedAtEnd removed{{dir, x_socket_path(n)}};
    write_file(dir + "/window.plt",
               read_file((fs::path(TWINFLUX_PLOTS_DIR) / "parts" / "display_check.plt").string()) +
                   "set print \"-\"\nprint \"window=\" . window\n");
    // What the scripts' startup defines, for the check's message.
    write_file(dir + "/window.plt", "base_name(s) = s\n" + read_file(dir + "/window.plt"));
    const BoundCase cases[] = {
        {"a silent X socket",
         [](Servers& s, int n, const std::string&) {
             s.serve(listen_unix(x_socket(n)), false);
             s.env = {"DISPLAY=:" + number(n)};
         },
         1},
        {"a silent TCP listener",
         [](Servers& s, int n, const std::string&) {
             s.serve(listen_tcp(6000 + n), false);
             s.env = {"DISPLAY=127.0.0.1:" + number(n)};
         },
         2},
        {"a TCP port whose accept queue is full",
         [](Servers& s, int n, const std::string&) {
             s.full_ports.push_back(std::make_unique<FullPort>(6000 + n));
             ASSERT_TRUE(s.full_ports.back()->ready());
             s.env = {"DISPLAY=127.0.0.1:" + number(n)};
         },
         2},
        {"junk on an X port a little later",
         [](Servers& s, int n, const std::string&) {
             s.serve(listen_tcp(6000 + n), Reply::junk_later);
             s.env = {"DISPLAY=127.0.0.1:" + number(n)};
         },
         2},
        // Many short waits, each after a byte: a check that gave each its
        // whole second again would hear this whole answer in 3.2 s.
        {"an X server that answers one byte every 0.4 s",
         [](Servers& s, int n, const std::string&) {
             s.serve(listen_unix(x_socket(n)), Reply::trickle);
             s.env = {"DISPLAY=:" + number(n)};
         },
         1},
        {"a silent X socket beside a silent Wayland",
         [](Servers& s, int n, const std::string& dir) {
             s.serve(listen_unix(x_socket(n)), false);
             s.serve(listen_unix(dir + "/wayland-tf"), false);
             s.env = {"DISPLAY=:" + number(n), "WAYLAND_DISPLAY=wayland-tf", "XDG_RUNTIME_DIR=" + dir};
         },
         1},
#ifdef TWINFLUX_LOOKUP_HANGS_SHIM
        {"an X host whose name lookup hangs",
         [](Servers& s, int n, const std::string&) {
             s.env = {"DISPLAY=display.hangs.invalid:" + number(n), "LD_PRELOAD=" TWINFLUX_LOOKUP_HANGS_SHIM ":" TWINFLUX_WAITS_LOGGED_SHIM};
         },
         2},
#endif
    };
    for (const BoundCase& c : cases) {
        // The window picked by the scripts, and one picked by hand, which the check also judges.
        for (const char* given : {"", " -e \"window='x11'\""}) {
            SCOPED_TRACE(std::string(c.name) + (*given != '\0' ? ", x11 by hand" : ""));
            const std::string log = dir + "/waits.log";
            fs::remove(log);
            Servers setup;
            c.setup(setup, n, dir);
            ASSERT_FALSE(HasFatalFailure());
            std::string command = "cd " + shell_quote(dir) + " && env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR HOME=" +
                                  shell_quote(dir) + " LD_PRELOAD=" TWINFLUX_WAITS_LOGGED_SHIM " TWINFLUX_WAITS_LOG=" + shell_quote(log);
            for (const std::string& entry : setup.env) {
                command += " " + shell_quote(entry);
            }
            const std::string said = capture(command + " timeout 60 gnuplot" + given + " window.plt 2>&1");
            EXPECT_NE(said.find("window=\n"), std::string::npos) << said;
            // Per process: the first select's limit (each later one gets at
            // most what the one before left of it), and the alarms.
            std::map<long, double> left;  // what the last select left
            int checks = 0;
            double allowed = 0;
            std::istringstream lines(fs::exists(log) ? read_file(log) : "");
            for (std::string line; std::getline(lines, line);) {
                std::istringstream words(line);
                long pid = 0;
                std::string what;
                double seconds = 0;
                words >> pid >> what >> seconds;
                EXPECT_GE(seconds, 0) << "a wait without a limit: " << line;
                if (what == "started") {
                    ++checks;
                } else if (what == "alarm") {
                    allowed += seconds;
                } else if (what == "left") {
                    left[pid] = seconds;
                } else {
                    const auto before = left.find(pid);
                    // A microsecond for the limit's round trip through perl's number.
                    EXPECT_TRUE(before == left.end() || seconds <= before->second + 1e-6)
                        << "a wait that starts its second again: " << line << "\n" << read_file(log);
                    allowed += before == left.end() ? seconds : 0;
                }
            }
            EXPECT_EQ(checks, 1) << "checks run: " << read_file(log);
            EXPECT_LE(allowed, c.seconds + 0.001) << read_file(log);
            fs::remove(x_socket_path(n));
            fs::remove(dir + "/wayland-tf");
        }
    }
}
#endif

struct WindowCase {
    const char* name;
    std::function<void(Servers&, int n, const std::string& dir)> setup;
    const char* window;  // the terminal the scripts draw their window in
};

// What the display check's answer makes of the window: a Wayland session
// alone gets wxt (GTK speaks Wayland), X gets wxt unless a Wayland socket
// beside it would keep GTK waiting, then qt; with none that answers, none.
TEST(DisplayCheckWindowTest, TheWindowIsOneThatTheAnsweringServersCanShow)
{
    if (capture("command -v gnuplot").empty()) {
        if (std::getenv("TWINFLUX_REQUIRE_GNUPLOT") != nullptr) {
            FAIL() << "gnuplot is required here but not on PATH";
        }
        GTEST_SKIP() << "gnuplot is not on PATH";
    }
    const std::string terminals = " " + capture("gnuplot -e 'set print \"-\"; print GPVAL_TERMINALS' 2>/dev/null");
    for (const char* name : {" wxt ", " qt "}) {
        if (terminals.find(name) == std::string::npos) {
            GTEST_SKIP() << "this gnuplot lacks" << name << "(Debian: gnuplot-qt)";
        }
    }
    const DisplayClaim claim;
    const int n = claim.number;
    ASSERT_GE(n, 0) << "no display number from " << FIRST_CLAIMED_DISPLAY << " on is free";
    const std::string dir = make_temp_dir();
    write_file(dir + "/window.plt",
               read_file((fs::path(TWINFLUX_PLOTS_DIR) / "parts" / "display_check.plt").string()) +
                   "set print \"-\"\nprint \"window=\" . window\n");
    const WindowCase cases[] = {
        {"no display", [](Servers&, int, const std::string&) {}, ""},
        {"a Wayland session alone",
         [](Servers& s, int, const std::string& dir) {
             s.serve(listen_unix(dir + "/wayland-tf"), true);
             s.env = {"WAYLAND_DISPLAY=wayland-tf", "XDG_RUNTIME_DIR=" + dir};
         },
         "wxt"},
        {"an X display alone",
         [](Servers& s, int n, const std::string&) {
             s.serve(listen_unix(x_socket(n)), true);
             s.env = {"DISPLAY=:" + number(n)};
         },
         "wxt"},
        {"X beside a silent Wayland socket",
         [](Servers& s, int n, const std::string& dir) {
             s.serve(listen_unix(x_socket(n)), true);
             s.serve(listen_unix(dir + "/wayland-tf"), false);
             s.env = {"DISPLAY=:" + number(n), "WAYLAND_DISPLAY=wayland-tf", "XDG_RUNTIME_DIR=" + dir};
         },
         "qt"},
        {"a silent Wayland socket alone",
         [](Servers& s, int, const std::string& dir) {
             s.serve(listen_unix(dir + "/wayland-tf"), false);
             s.env = {"WAYLAND_DISPLAY=wayland-tf", "XDG_RUNTIME_DIR=" + dir};
         },
         ""},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string window;
        // A live server that a starved machine ran too late for the check's
        // second is tried again: that says nothing of the choice.
        for (int attempt = 0; attempt < 5; ++attempt) {
            Servers setup;
            c.setup(setup, n, dir);
            ASSERT_FALSE(HasFatalFailure());
            std::string command = "cd " + shell_quote(dir) + " && env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR";
            command += " HOME=" + shell_quote(dir);
            for (const std::string& entry : setup.env) {
                command += " " + shell_quote(entry);
            }
            command += " timeout 60 gnuplot window.plt 2>&1";
            const auto start = std::chrono::steady_clock::now();
            window = capture(command);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (window == std::string("window=") + c.window + "\n" || seconds < 1.0) {
                break;
            }
        }
        fs::remove(x_socket_path(n));
        fs::remove(dir + "/wayland-tf");
        EXPECT_EQ(window, std::string("window=") + c.window + "\n");
    }
    fs::remove_all(dir);
}

} // namespace
