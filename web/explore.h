#pragma once
// The page's explorer, also built natively for the tests.

#include <cstddef>

// The program's parameters: sigma, rho and beta as main.cpp has them.
constexpr double PROGRAM_SIGMA = 10.0;
constexpr double PROGRAM_RHO = 28.0;
constexpr double PROGRAM_BETA = 8.0 / 3.0;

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
