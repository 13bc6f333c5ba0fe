// The whole program, run as a process in a fresh directory.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "process.h"
#include "sha256.h"

namespace fs = std::filesystem;

namespace {

// Rows come without their line ends, and text after the last "\r\n" is dropped: "a\r\nb" gives
// just "a".
std::vector<std::string> split_rows(const std::string& table)
{
    std::vector<std::string> rows;
    std::size_t start = 0;
    for (std::size_t end; (end = table.find("\r\n", start)) != std::string::npos; start = end + 2) {
        rows.push_back(table.substr(start, end - start));
    }
    return rows;
}

// Gives each test a fresh working directory and its own plotter folder, so that files one test
// leaves or plants cannot reach another.
class RunTest : public testing::Test {
protected:
    void SetUp() override
    {
        dir = make_temp_dir();
        bin = make_standin_gnuplot("true", "true");
    }
    void TearDown() override
    {
        fs::remove_all(dir);
        fs::remove_all(bin);
    }

    RunResult run() { return run_program(TWINFLUX_EXE, dir, on_path(standin_path(bin))); }
    std::string table_path() const { return dir + "/Twinflux.dat"; }
    bool plotter_ran() const { return fs::exists(bin + "/calls"); }

    std::string dir;
    std::string bin;
};

// One run shared by the tests that only read its table.
class TableTest : public testing::Test {
protected:
    // Runs once before the suite's first test. All that the tests need is held in the static
    // members, so both folders can go at once; tests must not change those members.
    static void SetUpTestSuite()
    {
        const std::string dir = make_temp_dir();
        const std::string bin = make_standin_gnuplot("true", "true");
        result = run_program(TWINFLUX_EXE, dir, on_path(standin_path(bin)));
        table = read_file(dir + "/Twinflux.dat");
        rows = split_rows(table);
        fs::remove_all(dir);
        fs::remove_all(bin);
    }

    inline static RunResult result;
    inline static std::string table;
    inline static std::vector<std::string> rows;
};

TEST_F(TableTest, RunSucceedsSilentlyWithTheExactTable)
{
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(table.size(), TABLE_SIZE);
    // The digest pins every byte; the size and row count beside it give a more readable hint when
    // it differs.
    EXPECT_EQ(sha256_hex(table), TABLE_SHA256);
    EXPECT_EQ(rows.size(), 14000u);
}

TEST_F(TableTest, EveryRowHasSevenFieldsEachFollowedByOneSpace)
{
    std::size_t rows_seen = 0;
    std::size_t start = 0;
    // Splits the raw table at "\n" rather than using split_rows, so that a line end lacking its
    // "\r" is caught instead of being merged into the next row.
    for (std::size_t end; (end = table.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = table.substr(start, end + 1 - start);
        SCOPED_TRACE("row " + std::to_string(rows_seen + 1));
        // Without this, size() - 3 would wrap around on a shorter line and substr would throw.
        ASSERT_GE(line.size(), 3u);
        ASSERT_EQ(line.substr(line.size() - 3), " \r\n");
        const std::string body = line.substr(0, line.size() - 2);
        int fields = 0;
        std::istringstream in(body);
        for (std::string field; in >> field; ++fields) {
            ASSERT_NE(field.find('.'), std::string::npos);
            // The point and six decimals make 7 characters: "0.048703" has 8, with the point at
            // index 1, and 8 - 1 = 7.
            ASSERT_EQ(field.size() - field.find('.'), 7u) << field;
        }
        ASSERT_EQ(fields, 7);
        // Reading with >> skips any run of spaces, so doubled ones have to be looked for
        // separately.
        ASSERT_EQ(body.find("  "), std::string::npos);
        ++rows_seen;
    }
    // Equal when the table ends right after its last newline, with no unfinished row behind it.
    EXPECT_EQ(start, table.size());
    EXPECT_EQ(rows_seen, 14000u);
}

struct RowCase {
    std::size_t row;  // counted from 1
    const char* text;
};

// The first field is 0.005 times the row number less one: row 2001 has 2000 * 0.005 = 10. The
// texts keep the space after the last field.
TEST_F(TableTest, SampleRows)
{
    const RowCase cases[] = {
        {1, "0.000000 0.048703 0.998324 0.986877 0.048703 0.998325 0.986877 "},
        {2, "0.005000 0.095107 1.003061 0.974165 0.095107 1.003062 0.974165 "},
        {2001, "10.000000 -5.881640 -3.687223 27.029492 -5.881638 -3.687223 27.029488 "},
        {3686, "18.425000 -1.584966 -2.945153 9.404455 -1.584405 -2.944123 9.404245 "},
        {4786, "23.925000 2.367457 4.729807 5.760281 2.890833 5.760859 6.009856 "},
        {6001, "30.000000 0.187114 -1.723874 22.401100 3.892442 1.717335 25.309428 "},
        {14000, "69.995000 -12.791754 -3.229113 40.678487 3.579796 5.818603 15.701483 "},
    };
    ASSERT_EQ(rows.size(), 14000u);
    for (const RowCase& c : cases) {
        EXPECT_EQ(rows[c.row - 1], c.text) << "row " << c.row;
    }
}

// The first row in which some coordinate of the two trajectories differs by at least gap.
std::size_t first_parting(const std::vector<std::string>& rows, double gap)
{
    // Field 0 is left out; fields 1 to 3 are compared with 4 to 6. The result counts rows from 1,
    // so that 0 can mean no such row.
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::istringstream in(rows[r]);
        double v[7] = {};
        for (double& f : v) {
            in >> f;
        }
        for (int k = 1; k <= 3; ++k) {
            if (std::abs(v[k] - v[k + 3]) >= gap) {
                return r + 1;
            }
        }
    }
    return 0;
}

TEST_F(TableTest, TrajectoriesPartAtTheKnownRows)
{
    // In row 3686 the second coordinates, -2.945153 and -2.944123, are 0.001030 apart, while the
    // first ones differ by just 0.000561.
    EXPECT_EQ(first_parting(rows, 0.001), 3686u);
    // In row 4786 it is again the second pair that passes the gap: 5.760859 - 4.729807 = 1.031052.
    EXPECT_EQ(first_parting(rows, 1.0), 4786u);
}

TEST_F(RunTest, ReplacesALongerTableInsteadOfAppending)
{
    // Longer than the new table, so any tail left from the old content would change the digest.
    write_file(table_path(), std::string(2000000, '7'));
    const RunResult r = run();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(sha256_hex(read_file(table_path())), TABLE_SHA256);
}

TEST_F(RunTest, TableThatCannotBeCreatedStopsWithStatusOne)
{
    // A directory under the table's name cannot be opened for writing, whatever the user's rights.
    fs::create_directory(table_path());
    const RunResult r = run();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "twinflux: Twinflux.dat: Is a directory\n");
    EXPECT_TRUE(fs::is_empty(table_path()));
    // The directory made above is the single entry, so the run left nothing else behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    EXPECT_FALSE(plotter_ran());
}

TEST_F(RunTest, FullDiskIsReportedNotTakenForSuccess)
{
    // Opening /dev/full works and writing to it fails with ENOSPC, so the error comes after a
    // successful open.
    fs::create_symlink("/dev/full", table_path());
    const RunResult r = run();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "twinflux: Twinflux.dat: No space left on device\n");
    EXPECT_FALSE(plotter_ran());
}

#ifdef TWINFLUX_CLOSE_FAILS_SHIM
// Every row written, and only the close reports the loss.
TEST_F(RunTest, ACloseThatFailsIsReportedNotTakenForSuccess)
{
    // AddressSanitizer's runtime wants to be loaded first; here the shim must be.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // The caller's own options are kept, with this one added behind them.
    const std::string asan_options = std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
    const RunResult r = run_program(
        TWINFLUX_EXE, dir,
        on_path(standin_path(bin), {"LD_PRELOAD=" TWINFLUX_CLOSE_FAILS_SHIM, "ASAN_OPTIONS=" + asan_options}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "twinflux: Twinflux.dat: Disk quota exceeded\n");
    EXPECT_FALSE(plotter_ran());
}
#endif

struct LimitCase {
    const char* name;
    long long bytes;
};

// Writing past the limit raises SIGXFSZ, which kills by default and would show as 128 plus its
// number. Status 1 with the message shows that the program saw the failed write itself.
TEST_F(RunTest, AFileSizeLimitIsReportedNotAKill)
{
    const LimitCase cases[] = {
        {"100 KiB", 100 * 1024},
        // 533 bytes short: only the last block, written at the close, fails.
        {"995328 bytes", 995328},
    };
    // Both cases share dir, so the second run starts over the partial table of the first. The
    // second limit is 243 * 4096 bytes, which is why whole blocks fit until the last.
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        RunOptions options = on_path(standin_path(bin));
        options.file_size_limit = c.bytes;
        const RunResult r = run_program(TWINFLUX_EXE, dir, options);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "twinflux: Twinflux.dat: File too large\n");
        EXPECT_FALSE(plotter_ran());
    }
}

TEST_F(RunTest, APipeWhoseReaderStopsIsReportedNotAKill)
{
    // Opening a FIFO waits for the other end, so the reader has to be running before the program
    // starts.
    ASSERT_EQ(mkfifo(table_path().c_str(), 0600), 0);
    const pid_t reader = fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        // Reads the first few rows, then goes away.
        const int fd = open(table_path().c_str(), O_RDONLY);
        char buf[1000];
        // At most 1000 bytes are taken, and the exit closes the one reading end. Death by SIGPIPE,
        // signal 13, would give the program status 141 instead of 1.
        _exit(fd >= 0 && read(fd, buf, sizeof buf) > 0 ? 0 : 1);
    }
    const RunResult r = run();
    int reader_status = 0;
    waitpid(reader, &reader_status, 0);
    EXPECT_EQ(reader_status, 0);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "twinflux: Twinflux.dat: Broken pipe\n");
    EXPECT_FALSE(plotter_ran());
}

} // namespace
