// twinflux: two Lorenz trajectories that start 0.000001 apart in y, side by
// side in "Twinflux.dat", the same bytes on every machine, then drawn by gnuplot.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "extended.h"
#include "fp_env.h"
#include "lorenz.h"
#include "plot.h"
#include "run.h"
#include "signals.h"
#include "table.h"

namespace {

int report_table_failure(int error)
{
    std::fprintf(stderr, "twinflux: %s: %s\n", TABLE_NAME, std::strerror(error));
    return 1;
}

} // namespace

int main()
{
    const double sigma = PROGRAM_SIGMA;
    const double rho = PROGRAM_RHO;
    const double beta = PROGRAM_BETA;
    // The loop compares in Extended, as all the run's arithmetic is carried,
    // and stops at the first time that is not below T_END.
    const std::int32_t t_end = T_END;
    double x[TRAJECTORY_COUNT] = {0.0, 0.0};
    double y[TRAJECTORY_COUNT] = {1.0, 1.000001};
    double z[TRAJECTORY_COUNT] = {1.0, 1.0};

    set_fp_environment();
    const ReceivedSignals received = set_signal_dispositions();

    // A second run in this folder waits here until the first has drawn.
    hold_table(TABLE_NAME);
    Table table;
    if (!open_table(table, TABLE_NAME)) {
        return report_table_failure(errno);
    }

    // A row pairs the time at the start of a step with the states at its end.
    double t = 0.0;
    while (widen(static_cast<double>(t_end)) > widen(t)) {
        write_time(table, t);
        for (std::size_t i = 0; i < TRAJECTORY_COUNT; ++i) {
            rk4_step(i, x, y, z, sigma, rho, beta);
            write_point(table, x[i], y[i], z[i]);
        }
        end_row(table);
        t = narrow(widen(h) + widen(t));
    }

    if (const int error = close_table(table)) {
        return report_table_failure(error);
    }
    return launch_plots(received);
}
