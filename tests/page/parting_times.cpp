// Test-only: the page's explorer computed natively, for the browser tests to
// compare with. With the same arithmetic as the page's worker:
//   twinflux_parting_times <dy>
//     prints "0.001 at T1, 1 at T2": the time field of the row after whose
//     step the separation (largest coordinate difference of the stored
//     doubles) first reaches the value, or "not within t = 70".
//   twinflux_parting_times --cloud <dy> <steps> <member>...
//     prints "member x y z" (%.17g) for each member of the cloud after steps.
//   twinflux_parting_times --table <dy> <path>
//     writes the pair's rows to path with the program's table writer: for
//     1e-6 the program's own table.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "explore.h"
#include "fp_env.h"
#include "table.h"

namespace {

// The double nearest 1 + dy, from the exact decimal sum; dy from its decimal
// text. False for what is no positive decimal.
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
        char* end = nullptr;
        exponent += std::strtol(p + 1, &end, 10);
        if (*end != '\0' || end == p + 1) {
            return false;
        }
    }
    digits.erase(0, digits.find_first_not_of('0'));
    if (digits.empty()) {
        return false;
    }
    dy = std::strtod((digits + "e" + std::to_string(exponent)).c_str(), nullptr);
    std::string sum;
    if (exponent >= 0) {
        return false;  // the tests take Δy below 1
    }
    const std::size_t places = static_cast<std::size_t>(-exponent);
    if (digits.size() > places) {
        return false;
    }
    sum = "1." + std::string(places - digits.size(), '0') + digits;
    y1 = std::strtod(sum.c_str(), nullptr);
    return dy > 0;
}

void print_time(double t)
{
    if (std::isnan(t)) {
        std::printf("not within t = 70");
    } else {
        std::printf("%.3f", t);
    }
}

int parting_times(double y1)
{
    double xyz[6] = {0.0, 1.0, 1.0, 0.0, y1, 1.0};
    double milli = NAN;
    double unit = NAN;
    for (double t = 0.0; t < 70.0 && std::isnan(unit); t = explore_next_time(t)) {
        explore_advance(xyz, 2, 1);
        const double d = std::fmax(std::fabs(xyz[3] - xyz[0]),
                                   std::fmax(std::fabs(xyz[4] - xyz[1]), std::fabs(xyz[5] - xyz[2])));
        if (std::isnan(milli) && d >= 0.001) {
            milli = t;
        }
        if (d >= 1.0) {
            unit = t;
        }
    }
    std::printf("0.001 at ");
    print_time(milli);
    std::printf(", 1 at ");
    print_time(unit);
    std::printf("\n");
    return 0;
}

int write_pair_table(double y1, const char* path)
{
    static Table table;  // its buffer is too large for a frame of its own
    if (!open_table(table, path)) {
        std::perror(path);
        return 1;
    }
    double xyz[6] = {0.0, 1.0, 1.0, 0.0, y1, 1.0};
    for (double t = 0.0; t < 70.0; t = explore_next_time(t)) {
        write_time(table, t);
        explore_advance(xyz, 2, 1);
        write_point(table, xyz[0], xyz[1], xyz[2]);
        write_point(table, xyz[3], xyz[4], xyz[5]);
        end_row(table);
    }
    return close_table(table) == 0 ? 0 : 1;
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

} // namespace

int main(int argc, char** argv)
{
    set_fp_environment();
    const bool cloud = argc >= 5 && std::strcmp(argv[1], "--cloud") == 0;
    const bool table = argc == 4 && std::strcmp(argv[1], "--table") == 0;
    double dy = 0;
    double y1 = 0;
    if (!(argc == 2 || cloud || table) || !parse_dy(argv[cloud || table ? 2 : 1], dy, y1)) {
        std::fprintf(stderr, "usage: %s <dy> | --cloud <dy> <steps> <member>... | --table <dy> <path>\n", argv[0]);
        return 2;
    }
    if (table) {
        return write_pair_table(y1, argv[3]);
    }
    if (!cloud) {
        return parting_times(y1);
    }
    const int steps = std::atoi(argv[3]);
    std::vector<double> xyz = cloud_starts(dy);
    for (int m = 4; m < argc; ++m) {
        const std::size_t member = static_cast<std::size_t>(std::atoi(argv[m]));
        if (3 * member >= xyz.size()) {
            std::fprintf(stderr, "no member %zu\n", member);
            return 2;
        }
        double one[3] = {xyz[3 * member], xyz[3 * member + 1], xyz[3 * member + 2]};
        explore_advance(one, 1, steps);
        std::printf("%zu %.17g %.17g %.17g\n", member, one[0], one[1], one[2]);
    }
    return 0;
}
