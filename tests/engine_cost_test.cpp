// What the engine costs, as docs/engine-cost.txt records it (bench/engine.sh
// --record): docs/speed.md states only the record's figures, and a whole
// run's instruction counts are still the record's for today's code. Times
// are the record's alone: they are not measured again here.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "extended.h"
#include "process.h"

namespace fs = std::filesystem;

namespace {

#define TWINFLUX_STRING(x) #x
#define TWINFLUX_NAME(x) TWINFLUX_STRING(x)
// "x87" or "soft": the path this build's program computes Extended on.
const std::string PATH_NAME = TWINFLUX_NAME(TWINFLUX_EXTENDED_PATH);

// How far a whole run's counts may move from the record before the record
// is stale (the loader's and the formatter's work vary a little); the
// steps' instructions, which repeat exactly, may not move by one a step.
const double TOLERANCE_PERCENT = 1;

const std::string REFRESH = "; refresh it: bench/engine.sh --record (a build with -DTWINFLUX_BENCH=ON, in build-bench)";

std::string record()
{
    return read_file(std::string(TWINFLUX_DOCS_DIR) + "/engine-cost.txt");
}

// The text after "key: " on the record's line for key, or "" without one.
std::string recorded(const std::string& text, const std::string& key)
{
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(key + ": ", 0) == 0) {
            return line.substr(key.size() + 2);
        }
    }
    return "";
}

// A figure as the page writes it ("12.1 million", "21,000", "2.8") and the
// unit of its last digit.
struct Stated {
    double value;
    double unit;
};

Stated stated(std::string text)
{
    double scale = 1;
    const std::string million = " million";
    if (text.size() > million.size() && text.compare(text.size() - million.size(), million.size(), million) == 0) {
        text.erase(text.size() - million.size());
        scale = 1e6;
    }
    std::string digits;
    for (char c : text) {
        if (c != ',') {
            digits += c;
        }
    }
    const std::size_t point = digits.find('.');
    double unit = 1;
    if (point != std::string::npos) {
        unit = std::pow(10.0, -static_cast<double>(digits.size() - point - 1));
    } else {
        for (std::size_t i = digits.size(); i > 1 && digits[i - 1] == '0'; --i) {
            unit *= 10;
        }
    }
    return {std::atof(digits.c_str()) * scale, unit * scale};
}

// The record's figure for a key of the table below: a line's number, the
// first load average of a "load" line, or this test's tolerance.
std::string figure_of(const std::string& text, const std::string& key)
{
    if (key == "tolerance") {
        std::ostringstream out;
        out << TOLERANCE_PERCENT;
        return out.str();
    }
    const std::string line = recorded(text, key);
    const std::size_t load = line.find("load average: ");
    return load == std::string::npos ? line : line.substr(load + 14, line.find(',', load) - load - 14);
}

// Each sentence of docs/speed.md's engine half that states figures, and the
// record's keys its figures are, in order ("=" before a key: the same words).
struct Sentence {
    const char* pattern;
    std::vector<const char*> keys;
};

const std::vector<Sentence> SENTENCES = {
    {"that makes a whole run's ([0-9,]+) steps", {"steps"}},
    {"fails where they are more than ([0-9.]+) % from it", {"tolerance"}},
    {"Measured on an? (.+?) with ([0-9]+) cores, shared with other work \\(a load average of ([0-9.]+) over "
     "the minute before and ([0-9.]+) after\\), built by (.+?):",
     {"=cpu", "cores", "load before", "load after", "=build"}},
    {"\\| one step \\| ([0-9.]+) ns, ([0-9,]+) instructions \\| ([0-9.]+) ns \\(([0-9.]+) times as long\\), "
     "([0-9,]+) instructions \\(([0-9.]+) times as many\\) \\|",
     {"x87 step ns", "x87 step instructions", "soft step ns", "soft/x87 step time", "soft step instructions",
      "soft/x87 step instructions"}},
    {"\\| a whole run \\(callgrind\\) \\| ([0-9.]+ million) instructions, ([0-9,]+) mispredicted branches \\| "
     "([0-9.]+ million) instructions, ([0-9,]+) mispredicted branches \\|",
     {"x87 run instructions", "x87 run mispredicted branches", "soft run instructions",
      "soft run mispredicted branches"}},
    {"([0-9.]+ million) are the integration on the x87 path and ([0-9.]+ million) on the software path, where a "
     "step guesses ([0-9]+) branches wrong",
     {"x87 integration instructions", "soft integration instructions", "soft step mispredicted branches"}},
    {"`format_field` takes ([0-9.]+) ns a field: the whole table formats into memory in ([0-9.]+) ms, and the "
     "benchmark prints it ([0-9.]+) times as fast as `snprintf\\(\"%f\"\\)` and ([0-9.]+) times as fast as "
     "`std::to_chars`",
     {"format_field field ns", "whole table in memory ms", "snprintf/format_field time",
      "to_chars/format_field time"}},
};

// docs/speed.md up to its pictures, its lines joined by single spaces.
std::string engine_half()
{
    std::string text = read_file(std::string(TWINFLUX_DOCS_DIR) + "/speed.md");
    text = text.substr(0, text.find("\n## The pictures"));
    return std::regex_replace(text, std::regex("\\s+"), " ");
}

TEST(EngineCostTest, SpeedMdStatesTheRecordsFiguresAndNoOthers)
{
    const std::string cost = record();
    ASSERT_NE(recorded(cost, "build"), "") << "docs/engine-cost.txt holds no record" << REFRESH;
    std::string rest = engine_half();
    for (const Sentence& sentence : SENTENCES) {
        std::smatch m;
        ASSERT_TRUE(std::regex_search(rest, m, std::regex(sentence.pattern)))
            << "docs/speed.md has no sentence like: " << sentence.pattern;
        ASSERT_EQ(m.size(), sentence.keys.size() + 1) << sentence.pattern;
        for (std::size_t i = 0; i < sentence.keys.size(); ++i) {
            const std::string key = sentence.keys[i];
            const std::string doc = m[i + 1].str();
            if (key[0] == '=') {
                EXPECT_EQ(doc, recorded(cost, key.substr(1))) << "docs/speed.md's " << key.substr(1) << REFRESH;
                continue;
            }
            const std::string figure = figure_of(cost, key);
            ASSERT_NE(figure, "") << "docs/engine-cost.txt has no " << key << REFRESH;
            // The page's figure is the record's, rounded to the page's last digit.
            const Stated s = stated(doc);
            EXPECT_LE(std::abs(std::atof(figure.c_str()) - s.value), s.unit / 2 * (1 + 1e-9))
                << "docs/speed.md gives " << key << " as " << doc << "; the record holds " << figure;
        }
        rest = m.prefix().str() + " " + m.suffix().str();
    }
    // Whatever else the page says holds no figure: none outside commands and code.
    rest = std::regex_replace(rest, std::regex("```.*?```"), " ");
    rest = std::regex_replace(rest, std::regex("`[^`]*`"), " ");
    std::smatch left;
    EXPECT_FALSE(std::regex_search(rest, left, std::regex("(^|[^A-Za-z0-9_.-])[0-9][0-9,.]*")))
        << "docs/speed.md states a figure that docs/engine-cost.txt does not: \""
        << rest.substr(static_cast<std::size_t>(std::max<long>(0, left.position(0) - 60)), 120) << "\"";
}

// callgrind's counts of a whole run of the program, as bench/engine.sh takes
// them: "Ir Bc Bcm Bi Bim", and the table's rows.
struct Counts {
    double instructions = 0;
    double mispredicted = 0;
    double rows = 0;
};

Counts count(bool steps_alone)
{
    const std::string dir = make_temp_dir();
    fs::create_directory(dir + "/bin");
    write_file(dir + "/bin/gnuplot", "#!/bin/sh\n");
    fs::permissions(dir + "/bin/gnuplot", fs::perms::owner_all);
    fs::create_directory(dir + "/run");
    const std::string only = steps_alone ? " --toggle-collect=" + shell_quote(PATH_NAME + "::rk4_step(*") : "";
    capture("cd " + shell_quote(dir + "/run") + " && env -i PATH=" + shell_quote(dir + "/bin:/usr/bin:/bin") +
            " valgrind --tool=callgrind --branch-sim=yes" + only + " --callgrind-out-file=" +
            shell_quote(dir + "/out") + " " + shell_quote(TWINFLUX_EXE) + " >/dev/null 2>&1");
    Counts counts;
    std::istringstream lines(read_file(dir + "/out"));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("summary: ", 0) == 0) {
            std::istringstream events(line.substr(9));
            double ir = 0, bc = 0, bcm = 0, bi = 0, bim = 0;
            events >> ir >> bc >> bcm >> bi >> bim;  // callgrind leaves out trailing zeros
            counts.instructions = ir;
            counts.mispredicted = bcm + bim;
        }
    }
    const std::string table = read_file(dir + "/run/Twinflux.dat");
    for (char c : table) {
        counts.rows += c == '\n' ? 1 : 0;
    }
    fs::remove_all(dir);
    return counts;
}

// The counts are the program's and repeat (valgrind computes x87 arithmetic
// with doubles, so the table is not the exact one; the count still is the
// program's): a change to the step, the formatter or the build that moves
// them leaves docs/speed.md describing other code.
TEST(EngineCostTest, AWholeRunsCountsAreTheRecords)
{
    const std::string cost = record();
    if (recorded(cost, "build") != TWINFLUX_BUILD_KIND) {
        GTEST_SKIP() << "docs/engine-cost.txt counts " << recorded(cost, "build") << "; this build is "
                     << TWINFLUX_BUILD_KIND;
    }
    if (capture("command -v valgrind") == "") {
        if (std::getenv("TWINFLUX_REQUIRE_GNUPLOT") != nullptr) {
            FAIL() << "valgrind is not on PATH (Debian: valgrind)";
        }
        GTEST_SKIP() << "valgrind is not on PATH (Debian: valgrind)";
    }
    const Counts run = count(false);
    const Counts steps = count(true);
    ASSERT_GT(run.instructions, 0) << "callgrind counted nothing";
    EXPECT_EQ(std::to_string(static_cast<long>(2 * run.rows)), recorded(cost, "steps"));
    const double one_a_step = 2 * run.rows;
    const struct {
        const char* what;
        double counted;
        double off_by;  // at most, a share of the record's count; 0: less than one a step
    } cases[] = {
        {"run instructions", run.instructions, TOLERANCE_PERCENT / 100},
        {"run mispredicted branches", run.mispredicted, TOLERANCE_PERCENT / 100},
        {"integration instructions", steps.instructions, 0},
        {"integration mispredicted branches", steps.mispredicted, TOLERANCE_PERCENT / 100},
    };
    // A whole run's counts take in the C library's start-up and string
    // functions, whose variants the processor picks: held to the record on
    // the processor it was taken on. The steps are the program's own code.
    const std::string cpu = capture("sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | sed -n 1p");
    const bool same_cpu = cpu == recorded(cost, "cpu");
    for (const auto& c : cases) {
        const std::string key = PATH_NAME + " " + c.what;
        if (!same_cpu && key.find(" run ") != std::string::npos) {
            std::cout << key << ": not compared, this processor (" << cpu << ") is not the record's\n";
            continue;
        }
        const std::string figure = recorded(cost, key);
        ASSERT_NE(figure, "") << "docs/engine-cost.txt has no " << key << REFRESH;
        const double held = std::atof(figure.c_str());
        EXPECT_LE(std::abs(c.counted - held), c.off_by > 0 ? held * c.off_by : one_a_step - 1)
            << key << ": " << static_cast<long>(c.counted) << " now, " << figure << " in docs/engine-cost.txt" << REFRESH;
    }
}

} // namespace
