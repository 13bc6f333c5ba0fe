// Test-only: the page's explorer computed natively, for the browser tests to
// compare with. With the same arithmetic as the page's worker:
//   twinflux_parting_times <dy>
//     prints "0.001 at T1, 1 at T2": the time field of the row after whose
//     step the separation (largest coordinate difference of the stored
//     doubles) first reaches the value, or "not within t = 70" in place of
//     "at T".
//   twinflux_parting_times --cloud <dy> <steps> <member>...
//     prints "member x y z" (%.17g) for each member of the cloud after steps.
//   twinflux_parting_times --table <dy> <path>
//     writes the pair's rows to path with the program's table writer: for
//     1e-6 the program's own table.
//   twinflux_parting_times --doubles <dy> <path>
//     writes the pair's rows to path as the explorer holds them: the time
//     field and both states, seven little-endian doubles a row.
//   twinflux_parting_times --variant <program|flag> [<path>]  (flags: web/shared/roles.js)
//     from (0, 1, 1), prints "0.001 at T1, 1 at T2" where the variant's
//     state first differs so much from the program's at a row, and writes
//     its rows' x, y, z to path as little-endian doubles (the page's digest).
//   twinflux_parting_times --variant-constants
//     prints the one sixth of the double and the single variant (%a).
//   twinflux_parting_times --lyapunov
//     prints the explorer's estimate of the largest Lyapunov exponent:
//     "exponent spread speed overflow stretch..." (%.17g).
// Each may begin with --params <sigma> <rho> <beta>: the doubles nearest
// those decimals (beta may be 8/3, the program's 8.0 / 3.0) instead of the
// program's.

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "explorer_module.h"
#include "fp_env.h"
#include "looks.h"
#include "precision.h"
#include "table.h"

namespace {

// Below this a Δy is no double at all (the least subnormal is 4.9e-324), and
// the exact sum 1 + Δy would be a string of that many digits.
constexpr long MIN_DY_EXPONENT = -330;

// The largest Δy, as the page's explorer runs (DY_MAX in web/page/numbers.js).
constexpr double MAX_DY = 10;

// The double nearest 1 + dy, from the exact decimal sum; dy from its decimal
// text, digits with at most one point and an optional exponent. False for
// what is no positive decimal up to MAX_DY, or one too small to be a double.
bool parse_dy(const char* text, double& dy, double& y1)
{
    std::string digits;
    long exponent = 0;
    const char* p = text;
    bool point = false;
    for (; *p != '\0' && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.' && !point) {
            point = true;
        } else if (*p >= '0' && *p <= '9') {
            digits += *p;
            if (point) {
                --exponent;
            }
        } else {
            return false;
        }
    }
    if (*p != '\0') {
        // Digits only, after an optional sign: strtol would take spaces too.
        // A written exponent this far out can only mean too small or too large.
        const bool negative = p[1] == '-';
        const char* e = p + 1 + (p[1] == '-' || p[1] == '+');
        if (*e == '\0') {
            return false;
        }
        long written = 0;
        for (; *e != '\0'; ++e) {
            if (*e < '0' || *e > '9') {
                return false;
            }
            written = written < 100000 ? 10 * written + (*e - '0') : written;
        }
        exponent += negative ? -written : written;
    }
    digits.erase(0, digits.find_first_not_of('0'));
    // Above MAX_DY a number has more than two digits before its point.
    if (digits.empty() || static_cast<long>(digits.size()) + exponent > 2
        || static_cast<long>(digits.size()) + exponent < MIN_DY_EXPONENT) {
        return false;
    }
    dy = std::strtod((digits + "e" + std::to_string(exponent)).c_str(), nullptr);
    if (!(dy > 0 && dy <= MAX_DY)) {
        return false;
    }
    // 1 + dy exactly: dy's whole part (at most 10) plus 1, then its fraction.
    if (exponent > 0) {
        digits += std::string(static_cast<std::size_t>(exponent), '0');
        exponent = 0;
    }
    const std::size_t places = static_cast<std::size_t>(-exponent);
    const std::string padded = std::string(places + 1 > digits.size() ? places + 1 - digits.size() : 0, '0') + digits;
    const std::string whole = padded.substr(0, padded.size() - places);
    const std::string sum = std::to_string(std::stol(whole) + 1) + "." + padded.substr(padded.size() - places);
    y1 = std::strtod(sum.c_str(), nullptr);
    return true;
}

// A count from its decimal digits alone, at most max.
bool parse_count(const char* text, long max, long& count)
{
    count = 0;
    if (*text == '\0') {
        return false;
    }
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9' || count > (max - (*p - '0')) / 10) {
            return false;
        }
        count = 10 * count + (*p - '0');
    }
    return true;
}

// A parameter: the double nearest its decimal text (digits, at most one
// point, an optional exponent; no sign), or 8/3 for the program's beta.
bool parse_parameter(const char* text, double& value)
{
    if (std::strcmp(text, "8/3") == 0) {
        value = PROGRAM_BETA;
        return true;
    }
    bool digit = false;
    const char* p = text;
    for (bool point = false; (*p >= '0' && *p <= '9') || (*p == '.' && !point); ++p) {
        point = point || *p == '.';
        digit = digit || *p != '.';
    }
    if (!digit) {
        return false;
    }
    if (*p == 'e' || *p == 'E') {
        p += 1 + (p[1] == '-' || p[1] == '+');
        if (*p < '0' || *p > '9') {
            return false;
        }
        while (*p >= '0' && *p <= '9') {
            ++p;
        }
    }
    char* end = nullptr;
    value = std::strtod(text, &end);
    return *p == '\0' && end == p && std::isfinite(value) && value > 0;
}

struct Parameters {
    double sigma = PROGRAM_SIGMA;
    double rho = PROGRAM_RHO;
    double beta = PROGRAM_BETA;
};

void print_time(double t)
{
    if (std::isnan(t)) {
        std::printf("not within t = 70");
    } else {
        std::printf("at %.3f", t);
    }
}

// The first times at which a separation reaches 0.001 and 1.
struct Moments {
    double milli = NAN;
    double unit = NAN;

    void see(double t, const double* a, const double* b)
    {
        const double d = std::fmax(std::fabs(b[0] - a[0]), std::fmax(std::fabs(b[1] - a[1]), std::fabs(b[2] - a[2])));
        if (std::isnan(milli) && d >= 0.001) {
            milli = t;
        }
        if (std::isnan(unit) && d >= 1.0) {
            unit = t;
        }
    }

    void print() const
    {
        std::printf("0.001 ");
        print_time(milli);
        std::printf(", 1 ");
        print_time(unit);
        std::printf("\n");
    }
};

int parting_times(double y1, const Parameters& p)
{
    double xyz[6] = {0.0, 1.0, 1.0, 0.0, y1, 1.0};
    Moments moments;
    for (double t = 0.0; t < 70.0 && std::isnan(moments.unit); t = explore_next_time(t)) {
        explore_advance(xyz, 2, 1, p.sigma, p.rho, p.beta);
        moments.see(t, xyz, xyz + 3);
    }
    moments.print();
    return 0;
}

int write_pair_table(double y1, const Parameters& p, const char* path)
{
    static Table table;  // its buffer is too large for a frame of its own
    if (!open_table(table, path)) {
        std::perror(path);
        return 1;
    }
    double xyz[6] = {0.0, 1.0, 1.0, 0.0, y1, 1.0};
    for (double t = 0.0; t < 70.0; t = explore_next_time(t)) {
        write_time(table, t);
        explore_advance(xyz, 2, 1, p.sigma, p.rho, p.beta);
        write_point(table, xyz[0], xyz[1], xyz[2]);
        write_point(table, xyz[3], xyz[4], xyz[5]);
        end_row(table);
    }
    if (const int error = close_table(table)) {
        std::fprintf(stderr, "%s: %s\n", path, std::strerror(error));
        return 1;
    }
    return 0;
}

// The pair's rows as the page's explorer holds them: the time field and
// both states, seven little-endian doubles a row.
int write_pair_doubles(double y1, const Parameters& p, const char* path)
{
    std::vector<double> rows;
    double xyz[6] = {0.0, 1.0, 1.0, 0.0, y1, 1.0};
    for (double t = 0.0; t < 70.0; t = explore_next_time(t)) {
        explore_advance(xyz, 2, 1, p.sigma, p.rho, p.beta);
        rows.push_back(t);
        rows.insert(rows.end(), xyz, xyz + 6);
    }
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        std::perror(path);
        return 1;
    }
    const bool written = std::fwrite(rows.data(), sizeof(double), rows.size(), file) == rows.size();
    if (std::fclose(file) != 0 || !written) {
        std::perror(path);
        return 1;
    }
    return 0;
}

// The variants by the flags of their records (web/shared/roles.js), and the
// program's own step.
bool variant_named(const char* name, VariantLook& variant)
{
    if (std::strcmp(name, "program") == 0) {
        variant = {name, static_cast<int>(Variant::program), 1, name};
        return true;
    }
    for (const VariantLook& v : VARIANT_LOOKS) {
        if (std::strcmp(name, v.flag) == 0) {
            variant = v;
            return true;
        }
    }
    return false;
}

int variant_times(const VariantLook& variant, const Parameters& p, const char* path)
{
    constexpr int rows = 14000;
    const double start[3] = {0.0, 1.0, 1.0};
    std::vector<double> program(3 * rows);
    std::vector<double> steps(3 * static_cast<std::size_t>(rows) * variant.steps);
    explore_variant_rows(static_cast<int>(Variant::program), start, rows, program.data(), p.sigma, p.rho, p.beta);
    explore_variant_rows(variant.number, start, rows * variant.steps, steps.data(), p.sigma, p.rho, p.beta);
    // The state after each row's last step, where the page compares it.
    std::vector<double> other(3 * rows);
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t k = 0; k < 3; ++k) {
            other[3 * r + k] = steps[3 * ((r + 1) * variant.steps - 1) + k];
        }
    }
    Moments moments;
    double t = 0.0;
    for (int r = 0; r < rows; ++r, t = explore_next_time(t)) {
        moments.see(t, &program[3 * static_cast<std::size_t>(r)], &other[3 * static_cast<std::size_t>(r)]);
    }
    moments.print();
    if (path == nullptr) {
        return 0;
    }
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        std::perror(path);
        return 1;
    }
    // This twin runs on x86-64 only, whose doubles are little-endian already.
    const bool written = std::fwrite(other.data(), sizeof(double), other.size(), file) == other.size();
    if (std::fclose(file) != 0 || !written) {
        std::perror(path);
        return 1;
    }
    return 0;
}

// The cloud's starts, as the page makes them: the integer lattice within
// radius 4, i then j then k from -4 to 4, scaled by dy/4, added to (0, 1, 1).
std::vector<double> cloud_starts(double dy)
{
    const double q = dy / 4;
    std::vector<double> starts;
    for (int i = -4; i <= 4; ++i) {
        for (int j = -4; j <= 4; ++j) {
            for (int k = -4; k <= 4; ++k) {
                if (i * i + j * j + k * k <= 16) {
                    starts.push_back(i * q);
                    starts.push_back(1 + j * q);
                    starts.push_back(1 + k * q);
                }
            }
        }
    }
    return starts;
}

int run(int argc, char** argv)
{
    Parameters p;
    const bool with_params = argc >= 5 && std::strcmp(argv[1], "--params") == 0;
    if (with_params) {
        double* values[] = {&p.sigma, &p.rho, &p.beta};
        for (int k = 0; k < 3; ++k) {
            if (!parse_parameter(argv[2 + k], *values[k])) {
                std::fprintf(stderr, "%s: not a parameter (a decimal above 0): %s\n", argv[0], argv[2 + k]);
                return 2;
            }
        }
        // The rest as without the flag, the program's name in beta's place.
        argv[4] = argv[0];
        argv += 4;
        argc -= 4;
    }
    if (argc == 2 && std::strcmp(argv[1], "--variant-constants") == 0) {
        std::printf("%a %a\n", explore_one_sixth_binary64(), static_cast<double>(explore_one_sixth_binary32()));
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--lyapunov") == 0) {
        const LyapunovEstimate e = explore_lyapunov(p.sigma, p.rho, p.beta);
        std::printf("%.17g %.17g %.17g %.17g", e.exponent, e.spread, e.speed, e.overflow);
        for (const double s : e.stretches) {
            std::printf(" %.17g", s);
        }
        std::printf("\n");
        return 0;
    }
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--variant") == 0) {
        VariantLook variant{};
        if (!variant_named(argv[2], variant)) {
            std::fprintf(stderr, "%s: no variant %s (program or a flag in web/shared/roles.js)\n", argv[0], argv[2]);
            return 2;
        }
        return variant_times(variant, p, argc == 4 ? argv[3] : nullptr);
    }
    const bool cloud = argc >= 5 && std::strcmp(argv[1], "--cloud") == 0;
    const bool table = argc == 4 && std::strcmp(argv[1], "--table") == 0;
    const bool doubles = argc == 4 && std::strcmp(argv[1], "--doubles") == 0;
    if (!(argc == 2 || cloud || table || doubles)) {
        std::fprintf(stderr, "usage: %s [--params <sigma> <rho> <beta>] <dy> | --cloud <dy> <steps> <member>... | --table <dy> <path> | --doubles <dy> <path> | --variant <name> [<path>] | --lyapunov\n", argv[0]);
        return 2;
    }
    double dy = 0;
    double y1 = 0;
    const char* dy_text = argv[cloud || table || doubles ? 2 : 1];
    if (!parse_dy(dy_text, dy, y1)) {
        std::fprintf(stderr, "%s: not a Δy (a decimal above 0 and at most 10 that a double holds): %s\n", argv[0], dy_text);
        return 2;
    }
    if (table) {
        return write_pair_table(y1, p, argv[3]);
    }
    if (doubles) {
        return write_pair_doubles(y1, p, argv[3]);
    }
    if (!cloud) {
        return parting_times(y1, p);
    }
    long steps = 0;
    if (!parse_count(argv[3], INT_MAX, steps)) {
        std::fprintf(stderr, "%s: not a number of steps: %s\n", argv[0], argv[3]);
        return 2;
    }
    std::vector<double> xyz = cloud_starts(dy);
    const long members = static_cast<long>(xyz.size() / 3);
    std::vector<long> chosen;
    for (int m = 4; m < argc; ++m) {
        long member = 0;
        if (!parse_count(argv[m], members - 1, member)) {
            std::fprintf(stderr, "%s: no member %s (0 to %ld)\n", argv[0], argv[m], members - 1);
            return 2;
        }
        chosen.push_back(member);
    }
    for (const long member : chosen) {
        const std::size_t at = 3 * static_cast<std::size_t>(member);
        double one[3] = {xyz[at], xyz[at + 1], xyz[at + 2]};
        explore_advance(one, 1, static_cast<int>(steps), p.sigma, p.rho, p.beta);
        std::printf("%ld %.17g %.17g %.17g\n", member, one[0], one[1], one[2]);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    set_fp_environment();
    const int status = run(argc, argv);
    // A full disk or a closed pipe shows only here.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: standard output: %s\n", argv[0], std::strerror(errno));
        return 1;
    }
    return status;
}
