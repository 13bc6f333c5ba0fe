#pragma once
// The page's explorer, also built natively for the tests.

#include <cstddef>

#include "run.h"

// Advances count trajectories, stored as x, y, z triples, by steps
// Runge-Kutta steps each, in place, with the system's parameters given.
void explore_advance(double* xyz, std::size_t count, int steps,
                     double sigma = PROGRAM_SIGMA, double rho = PROGRAM_RHO, double beta = PROGRAM_BETA);

// The time after t, as the program's run advances it.
double explore_next_time(double t);

// Writes rows of values, columns doubles a row, as the table writes its
// fields ("%f", six decimals) but separated by commas, each row ended by
// CR LF; returns the bytes written. out needs rows * columns * (FIELD_MAX + 1)
// + rows bytes and one more.
std::size_t explore_format_rows(const double* values, std::size_t rows, std::size_t columns, char* out);

// The largest Lyapunov exponent of the motion from (0, 1, 1) with the
// parameters given, by Benettin's method: after LYAPUNOV_TRANSIENT steps a
// second trajectory LYAPUNOV_D0 away in y follows the first; every
// LYAPUNOV_RENORM steps the log of their distance's growth is summed and the
// second is put back LYAPUNOV_D0 away along their difference. The run is
// LYAPUNOV_STRETCHES stretches of LYAPUNOV_INTERVALS renormalisations; each
// stretch gives an estimate, and their mean is the exponent.
constexpr int LYAPUNOV_TRANSIENT = 4000;  // 20 units of time
constexpr int LYAPUNOV_RENORM = 100;      // half a unit
constexpr int LYAPUNOV_INTERVALS = 100;   // 50 units a stretch
constexpr int LYAPUNOV_STRETCHES = 10;    // 500 units in all
constexpr double LYAPUNOV_D0 = 1e-8;

struct LyapunovEstimate {
    double exponent;   // per unit of time, the stretches' mean
    double spread;     // the standard error of that mean, from the stretches' scatter
    double stretches[LYAPUNOV_STRETCHES];
    double speed;      // |dx/dt| of the first trajectory at the end
    double overflow;   // the time a value left what a double holds, or NaN
};

// The estimate for the parameters given; overflow is set (and the rest NaN)
// where a value of either trajectory left what a double holds.
LyapunovEstimate explore_lyapunov(double sigma = PROGRAM_SIGMA, double rho = PROGRAM_RHO, double beta = PROGRAM_BETA);
