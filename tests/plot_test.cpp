// The hand-off to gnuplot, with a stand-in that records its calls and with the
// real gnuplot on the real table.

#include <gtest/gtest.h>

#include <sys/wait.h>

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

    RunResult run_with_standin(const std::string& first, const std::string& second)
    {
        bin = make_standin_gnuplot(first, second);
        return run_program(TWINFLUX_EXE, dir, standin_path(bin));
    }

    std::string dir;
    std::string bin;
};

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
        {"the second is killed by SIGTERM", "true", "kill -TERM $$", 128 + 15},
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
    EXPECT_EQ(sha256_hex(read_file(dir + "/Twinflux.dat")), TABLE_SHA256);
}

TEST_F(PlotTest, WithoutGnuplotTheStatusIsTheShells127AndTheTableIsComplete)
{
    const std::string empty = make_temp_dir();
    const RunResult r = run_program(TWINFLUX_EXE, dir, empty);
    fs::remove_all(empty);
    EXPECT_EQ(r.status, 127);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(sha256_hex(read_file(dir + "/Twinflux.dat")), TABLE_SHA256);
}

TEST(ExitStatus, FollowsTheShellsConvention)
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

// A PNG file's signature, its header's size, and its closing chunk.
void expect_png(const std::string& path, unsigned width, unsigned height)
{
    const std::string png = read_file(path);
    ASSERT_GT(png.size(), 10000u) << path;
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n") << path;
    EXPECT_EQ(png.substr(12, 4), "IHDR") << path;
    auto be32 = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(png[at])) << 24
               | static_cast<unsigned>(static_cast<unsigned char>(png[at + 1])) << 16
               | static_cast<unsigned>(static_cast<unsigned char>(png[at + 2])) << 8
               | static_cast<unsigned>(static_cast<unsigned char>(png[at + 3]));
    };
    EXPECT_EQ(be32(16), width) << path;
    EXPECT_EQ(be32(20), height) << path;
    EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND") << path;
}

TEST_F(PlotTest, RealGnuplotDrawsBothPicturesHeadlessAndInAWindow)
{
    const char* path = std::getenv("PATH");
    const bool have_gnuplot = std::system("command -v gnuplot >/dev/null 2>&1") == 0;
    if (!have_gnuplot) {
        if (std::getenv("TWINFLUX_REQUIRE_GNUPLOT") != nullptr) {
            FAIL() << "gnuplot is required here but not on PATH";
        }
        GTEST_SKIP() << "gnuplot is not on PATH (Debian: apt-get install gnuplot-nox)";
    }
    for (const char* script : {"setting.plt", "setting2.plt"}) {
        fs::copy_file(fs::path(TWINFLUX_PLOTS_DIR) / script, fs::path(dir) / script);
    }
    // No display: the scripts must still leave their pictures.
    const RunResult r = run_program(TWINFLUX_EXE, dir, path != nullptr ? path : "/usr/bin:/bin");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    expect_png(dir + "/attractor.png", 1200, 900);
    expect_png(dir + "/parting.png", 1200, 900);

    // The window branch, with the text terminal standing in for a window.
    for (const char* script : {"setting.plt", "setting2.plt"}) {
        const std::string command = "cd '" + dir + "' && gnuplot -e 'window=\"dumb\"' " + script
                                    + " >window.txt 2>window.err";
        EXPECT_EQ(std::system(command.c_str()), 0) << script;
        EXPECT_EQ(read_file(dir + "/window.err"), "") << script;
        EXPECT_GT(read_file(dir + "/window.txt").size(), 10000u) << script;
    }
}

} // namespace
