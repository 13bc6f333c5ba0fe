// Side by side in one run: the table's field formatter against snprintf("%f")
// and std::to_chars; one Runge-Kutta step with the x87 Extended and with
// SoftExtended, by time and, where valgrind is installed, by instructions;
// and the whole table formatted into memory. Prints the ratios.

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "lorenz.h"
#include "format_field.h"

#if defined(TWINFLUX_BENCH_BOTH_PATHS)
// The same integrator, built with SoftExtended (a second object of lorenz.cpp).
namespace soft {
// Its type has to be exactly Step, as that of the unqualified rk4_step is, so that both can go
// through the same benchmark and run_steps.
void rk4_step(std::size_t i, double (&x)[TRAJECTORY_COUNT], double (&y)[TRAJECTORY_COUNT],
              double (&z)[TRAJECTORY_COUNT], double sigma, double rho, double beta);
}
#endif

namespace {

using Step = void (*)(std::size_t, double (&)[TRAJECTORY_COUNT], double (&)[TRAJECTORY_COUNT],
                      double (&)[TRAJECTORY_COUNT], double, double, double);

const double SIGMA = 10.0;
const double RHO = 28.0;
const double BETA = 8.0 / 3.0;
// Each row holds seven values, the time and x, y, z of two trajectories: 14000 * 7 = 98000 values,
// from 28000 steps.
const int ROWS = 14000;

// The 98000 values of the table, in table order.
const std::vector<double>& table_values()
{
    // Computed once, on the first call. The benchmarks call this before their timing loops, so the
    // integration is never part of a measured time.
    static const std::vector<double> values = [] {
        std::vector<double> v;
        double x[TRAJECTORY_COUNT] = {0.0, 0.0};
        double y[TRAJECTORY_COUNT] = {1.0, 1.000001};
        double z[TRAJECTORY_COUNT] = {1.0, 1.0};
        // The time accumulates as the program's does (a multiple of h has other bits).
        double t = 0.0;
        for (int row = 0; row < ROWS; ++row) {
            // The time goes in before the steps and the coordinates after them: the first row
            // pairs t = 0 with the state one step on.
            v.push_back(t);
            for (std::size_t i = 0; i < TRAJECTORY_COUNT; ++i) {
                rk4_step(i, x, y, z, SIGMA, RHO, BETA);
                v.insert(v.end(), {x[i], y[i], z[i]});
            }
            // Both operands are widened first, so the sum is formed in Extended and then rounded
            // to double.
            t = narrow(widen(h) + widen(t));
        }
        return v;
    }();
    return values;
}

// One iteration formats all the table's values into the same buffer, so the times per iteration of
// the three formatters compare directly. The formatter is a template parameter, which lets the
// compiler inline it into the loop.
template <typename Format>
void format_all(benchmark::State& state, Format format)
{
    const std::vector<double>& values = table_values();
    // The extra byte is needed twice: format_field may write one byte past its text, and snprintf
    // ends its text with a null.
    char buf[FIELD_MAX + 1];
    for (auto _ : state) {
        for (double v : values) {
            benchmark::DoNotOptimize(format(buf, v));
        }
        benchmark::ClobberMemory();
    }
    // Adds a rate per formatted value to the report; the ratios in main use the time per iteration
    // instead.
    state.SetItemsProcessed(state.iterations() * static_cast<benchmark::IterationCount>(values.size()));
}

void BM_format_field(benchmark::State& state)
{
    format_all(state, [](char* buf, double v) { return format_field(buf, v); });
}

void BM_snprintf(benchmark::State& state)
{
    format_all(state, [](char* buf, double v) { return std::snprintf(buf, FIELD_MAX + 1, "%f", v); });
}

void BM_to_chars(benchmark::State& state)
{
    format_all(state, [](char* buf, double v) {
        // to_chars writes no terminating null, so its limit is FIELD_MAX without the extra byte.
        return std::to_chars(buf, buf + FIELD_MAX, v, std::chars_format::fixed, 6).ptr;
    });
}

void BM_rk4_step(benchmark::State& state, Step step)
{
    double x[TRAJECTORY_COUNT] = {0.0, 0.0};
    double y[TRAJECTORY_COUNT] = {1.0, 1.000001};
    double z[TRAJECTORY_COUNT] = {1.0, 1.0};
    int steps = 0;
    for (auto _ : state) {
        // Each step starts from the result of the one before, so the steps form a chain and cannot
        // overlap freely as independent ones could. Only trajectory 0 is advanced.
        step(0, x, y, z, SIGMA, RHO, BETA);
        benchmark::DoNotOptimize(x);
        if (++steps == ROWS) {  // stay on the attractor's scale
            x[0] = 0.0;
            y[0] = 1.0;
            z[0] = 1.0;
            steps = 0;
        }
    }
}

void BM_whole_table_in_memory(benchmark::State& state)
{
    const std::vector<double>& values = table_values();
    // Room for the longest text and a space per value, plus "\r\n" per row: 98000 * 318 + 28000 =
    // 31192000 bytes. Allocated and zeroed before the timing starts.
    std::vector<char> table(values.size() * (FIELD_MAX + 1) + 2 * ROWS);
    for (auto _ : state) {
        char* out = table.data();
        for (std::size_t k = 0; k < values.size(); ++k) {
            // The byte that format_field may write past the returned end is overwritten by the
            // space that follows.
            out = format_field(out, values[k]);
            *out++ = ' ';
            // k counts from 0, so the seventh value of a row has k % 7 == 6: 6, 13, 20 and so on.
            if (k % 7 == 6) {
                *out++ = '\r';
                *out++ = '\n';
            }
        }
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_format_field);
BENCHMARK(BM_snprintf);
BENCHMARK(BM_to_chars);
#if defined(TWINFLUX_HARDWARE_EXTENDED)
// The capture's name becomes part of the key that main looks up, here "BM_rk4_step/x87".
BENCHMARK_CAPTURE(BM_rk4_step, x87, &rk4_step);
#else
BENCHMARK_CAPTURE(BM_rk4_step, soft, &rk4_step);
#endif
#if defined(TWINFLUX_BENCH_BOTH_PATHS)
BENCHMARK_CAPTURE(BM_rk4_step, soft, &soft::rk4_step);
#endif
BENCHMARK(BM_whole_table_in_memory);

// Keeps each benchmark's time per iteration for the ratios: with
// --benchmark_repetitions, the median.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // Single runs and their median share one run_name. The library reports the aggregates
            // after the single runs, so the median overwrites them; mean and deviation are passed
            // over.
            if (run.aggregate_name.empty() || run.aggregate_name == "median") {
                seconds[run.run_name.str()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Keyed by benchmark name. The values are in the benchmarks' time unit, nanoseconds by
    // default, which cancels out in the ratios.
    std::map<std::string, double> seconds;
};

// The steps of a whole run, as the program makes them.
void run_steps(Step step)
{
    double x[TRAJECTORY_COUNT] = {0.0, 0.0};
    double y[TRAJECTORY_COUNT] = {1.0, 1.000001};
    double z[TRAJECTORY_COUNT] = {1.0, 1.0};
    for (int row = 0; row < ROWS; ++row) {
        for (std::size_t i = 0; i < TRAJECTORY_COUNT; ++i) {
            step(i, x, y, z, SIGMA, RHO, BETA);
        }
    }
    benchmark::DoNotOptimize(x);
}

// Shared by the parent, which passes it to the child, and by main, which recognizes it.
constexpr const char* STEPS_FLAG = "--whole-run-of-steps";

// Instructions per step of one path ("x87" or "soft"): callgrind counts them
// in a child run of this program that makes a whole run's steps. No hardware
// counters needed, and the same count on every run. 0 where that fails.
double instructions_per_step(const std::string& path)
{
    // A writable array, because mkstemp replaces the six X's in place.
    char out[] = "/tmp/twinflux_bench_callgrind_XXXXXX";
    const int fd = mkstemp(out);
    if (fd < 0) {
        return 0;
    }
    // Only the unique name is wanted; callgrind opens the file itself by its path.
    close(fd);
    const std::string out_option = std::string("--callgrind-out-file=") + out;
    // Counts only while rk4_step runs, leaving out startup and the loop. The pattern relies on the
    // path's namespace showing in the function's name; the * covers the parameter list.
    const std::string collect = "--toggle-collect=" + path + "::rk4_step*";
    // readlink adds no terminating null: the zeroed buffer, filled to one byte less than its size,
    // supplies it.
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
        return 0;
    }
    // The pointers borrow from out_option, collect and path, which outlive the child. After self,
    // the flag and the path give the child the argc of 3 that main tests for.
    char* argv[] = {const_cast<char*>("valgrind"), const_cast<char*>("--tool=callgrind"),
                    const_cast<char*>("--quiet"), const_cast<char*>(out_option.c_str()),
                    const_cast<char*>(collect.c_str()), self,
                    const_cast<char*>(STEPS_FLAG), const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    int status = 0;
    double per_step = 0;
    // A missing valgrind shows up as a spawn error or as a nonzero exit status; either way
    // per_step stays 0.
    if (posix_spawnp(&pid, "valgrind", nullptr, nullptr, argv, environ) == 0 && waitpid(pid, &status, 0) == pid
        && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        std::ifstream in(out);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("summary: ", 0) == 0) {
                // The count starts after the 9 characters of "summary: ". A run makes 2 * 14000
                // steps, so a total of 5600000 would give 200 per step.
                per_step = std::strtod(line.c_str() + 9, nullptr) / (2.0 * ROWS);
            }
        }
    }
    std::remove(out);
    return per_step;
}

} // namespace

int main(int argc, char** argv)
{
    // Tested before the benchmark library sees the arguments, so the child makes its steps and
    // exits without running benchmarks or starting another child.
    if (argc == 3 && std::strcmp(argv[1], STEPS_FLAG) == 0) {
#if defined(TWINFLUX_BENCH_BOTH_PATHS)
        run_steps(std::strcmp(argv[2], "soft") == 0 ? &soft::rk4_step : &rk4_step);
#else
        run_steps(&rk4_step);
#endif
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& t = reporter.seconds;
    // A benchmark filter can leave any of these out, and at() would throw on a missing key.
    if (t.count("BM_format_field") != 0 && t.count("BM_snprintf") != 0 && t.count("BM_to_chars") != 0) {
        std::printf("format_field is %.1f times as fast as snprintf(\"%%f\") and %.1f times as fast as "
                    "std::to_chars(fixed, 6)\n",
                    t.at("BM_snprintf") / t.at("BM_format_field"), t.at("BM_to_chars") / t.at("BM_format_field"));
    }
    // Prefers the x87 time where both were measured.
    const std::string step = t.count("BM_rk4_step/x87") != 0 ? "BM_rk4_step/x87" : "BM_rk4_step/soft";
    if (t.count(step) != 0 && t.count("BM_whole_table_in_memory") != 0) {
        std::printf("formatting the whole table costs as much as %.0f steps; a run makes %d\n",
                    t.at("BM_whole_table_in_memory") / t.at(step), 2 * ROWS);
    }
    if (t.count("BM_rk4_step/x87") != 0 && t.count("BM_rk4_step/soft") != 0) {
        std::printf("one step with SoftExtended takes %.1f times as long as with the x87 unit\n",
                    t.at("BM_rk4_step/soft") / t.at("BM_rk4_step/x87"));
    }
#if defined(TWINFLUX_HARDWARE_EXTENDED)
    const double x87 = instructions_per_step("x87");
#else
    const double x87 = 0;
#endif
#if defined(TWINFLUX_HARDWARE_EXTENDED) && !defined(TWINFLUX_BENCH_BOTH_PATHS)
    const double soft = 0;
#else
    const double soft = instructions_per_step("soft");
#endif
    // A 0 means that the path is not built in or that its count failed, so the ratio needs both;
    // with one count, that one is printed alone.
    if (x87 > 0 && soft > 0) {
        std::printf("a step over a whole run takes %.0f instructions with SoftExtended and %.0f with the x87 unit, "
                    "%.1f times as many (callgrind)\n",
                    soft, x87, soft / x87);
    } else if (x87 > 0 || soft > 0) {
        std::printf("a step over a whole run takes %.0f instructions (callgrind)\n", x87 > 0 ? x87 : soft);
    } else {
        std::printf("instructions per step: not counted (valgrind is missing or did not run)\n");
    }
    benchmark::Shutdown();
    return 0;
}
